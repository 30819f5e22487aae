#include "chatlog/tail.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "chatlog/chatlog_test_fixture.h"
#include "chatlog/live.h"
#include "support/temp_dir.h"

namespace kv::chatlog {
namespace {

namespace fs = std::filesystem;

// "4/12 21:03:07.512  You gain <n> experience." padded with `pad` bytes of
// text after the message, with a newline.
std::string XpLine(int64_t n, size_t pad = 0) {
  std::string line = "4/12 21:03:07.512  You gain ";
  line += std::to_string(n);
  line += " experience.";
  if (pad > 0) {
    line += ' ';
    line.append(pad - 1, 'x');
  }
  line += '\n';
  return line;
}

std::string Concat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part.data(), part.size());
  return out;
}

std::vector<int64_t> Amounts(const Tail& tail) {
  std::vector<int64_t> out;
  for (const auto& e : tail.Events()) out.push_back(e.N);
  return out;
}

class TailTest : public BerlinTimeTest {
 protected:
  void Append(const std::string& data) {
    std::ofstream(path_, std::ios::binary | std::ios::app) << data;
  }
  void Replace(const std::string& data) {
    const std::string temp = dir_.Write("Logs/next.txt", data);
    fs::rename(temp, path_);
  }
  bool Poll(Tail& tail) { return tail.Poll(now_, Zone::kLocal); }

  testing::TempDir dir_;
  const std::string path_ = dir_.Join("Logs/WoWChatLog.txt");
};

TEST_F(TailTest, FollowsAppendedLines) {
  Tail tail(path_);
  EXPECT_EQ(tail.Path(), path_);
  // Chat logging off: no file, no events, no time.
  EXPECT_FALSE(Poll(tail));
  EXPECT_EQ(tail.ModTime(), SystemTime{});
  EXPECT_TRUE(tail.Events().empty());

  Append(XpLine(1) + "4/12 21:03:08.000  Bob has come online.\n" + XpLine(2) + "4/12 21:03:09.000  You ga");
  EXPECT_TRUE(Poll(tail));
  EXPECT_EQ(Amounts(tail), (std::vector<int64_t>{1, 2}));
  struct stat st {};
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(tail.ModTime().time_since_epoch(),
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec));
  EXPECT_EQ(tail.Offset(), st.st_size);

  // Nothing new.
  EXPECT_FALSE(Poll(tail));
  // The unfinished line grows but stays unfinished.
  Append("in 3 exp");
  EXPECT_FALSE(Poll(tail));
  // Finished with a carriage return before the newline, plus a chat line.
  Append("erience.\r\n4/12 21:03:10.000  [Party] Ann: You gain 9 experience.\n");
  EXPECT_TRUE(Poll(tail));
  EXPECT_EQ(Amounts(tail), (std::vector<int64_t>{1, 2, 3}));
  EXPECT_EQ(tail.Events()[2].At, Utc(2026, 4, 12, 19, 3, 9));
  // Only unrecognised lines: no new event.
  Append("4/12 21:04:00.000  You loot 2 Linen Cloth.\n");
  EXPECT_FALSE(Poll(tail));

  // The file goes away: time zero, events kept until it comes back.
  fs::remove(path_);
  EXPECT_FALSE(Poll(tail));
  EXPECT_EQ(tail.ModTime(), SystemTime{});
  EXPECT_EQ(tail.Events().size(), 3u);
}

TEST_F(TailTest, StartsOverWhenTheLogShrinksOrIsReplaced) {
  Tail tail(path_);
  Append(XpLine(1) + XpLine(2) + XpLine(3));
  EXPECT_TRUE(Poll(tail));

  // Truncated and rewritten shorter: read from the start, events restart.
  std::ofstream(path_, std::ios::binary | std::ios::trunc) << XpLine(4);
  EXPECT_TRUE(Poll(tail));
  EXPECT_EQ(Amounts(tail), (std::vector<int64_t>{4}));

  // Replaced by a longer file: not read from the old position.
  Replace(XpLine(50, 10) + XpLine(60) + XpLine(70));
  EXPECT_TRUE(Poll(tail));
  EXPECT_EQ(Amounts(tail), (std::vector<int64_t>{50, 60, 70}));

  // Replaced by a file of exactly the same size without new events.
  const std::string same(static_cast<size_t>(tail.Offset()), '\n');
  Replace(same);
  EXPECT_FALSE(Poll(tail));
  EXPECT_TRUE(tail.Events().empty());

  // Replaced by a folder: the read fails, nothing breaks, the next real file
  // is read from its start.
  fs::remove(path_);
  fs::create_directory(path_);
  EXPECT_FALSE(Poll(tail));
  fs::remove(path_);
  Append(XpLine(8));
  EXPECT_TRUE(Poll(tail));
  EXPECT_EQ(Amounts(tail), (std::vector<int64_t>{8}));
}

TEST_F(TailTest, FirstPollReadsTheLastFourMiB) {
  // 10 MiB of 1000-byte event lines, numbered from 0.
  constexpr size_t kLine = 1000;
  constexpr int64_t kLines = (10 << 20) / kLine;
  {
    std::ofstream out(path_, std::ios::binary);
    for (int64_t i = 0; i < kLines; ++i) out << XpLine(i, kLine - XpLine(i).size());
  }
  const int64_t size = static_cast<int64_t>(fs::file_size(path_));
  ASSERT_EQ(size, kLines * static_cast<int64_t>(kLine));
  Tail tail(path_);
  EXPECT_TRUE(Poll(tail));
  // The line holding the cut is dropped even where it is whole from there.
  const int64_t cut = size - Tail::kFirstRead;
  const int64_t first = cut / static_cast<int64_t>(kLine) + 1;
  const auto amounts = Amounts(tail);
  ASSERT_FALSE(amounts.empty());
  EXPECT_EQ(amounts.front(), first);
  EXPECT_EQ(amounts.back(), kLines - 1);
  EXPECT_EQ(static_cast<int64_t>(amounts.size()), kLines - first);
  EXPECT_EQ(tail.Offset(), size);
}

TEST_F(TailTest, NothingIsParsedUntilTheCutLineEnds) {
  std::ofstream(path_, std::ios::binary) << std::string(5 << 20, 'x');
  Tail tail(path_);
  EXPECT_FALSE(Poll(tail));
  EXPECT_EQ(tail.Offset(), 5 << 20);
  Append(XpLine(1));  // still the cut line: "xxx...4/12 ... You gain 1 experience."
  EXPECT_FALSE(Poll(tail));
  EXPECT_TRUE(tail.Events().empty());
  Append(XpLine(2));
  EXPECT_TRUE(Poll(tail));
  EXPECT_EQ(Amounts(tail), (std::vector<int64_t>{2}));
}

TEST_F(TailTest, HugeSparseLog) {
  {
    std::ofstream out(path_, std::ios::binary);
    out << XpLine(1);
  }
  fs::resize_file(path_, int64_t{1} << 30);  // a 1 GiB hole of zero bytes
  Tail tail(path_);
  EXPECT_FALSE(Poll(tail));
  EXPECT_EQ(tail.Offset(), int64_t{1} << 30);
  Append(Concat({"\n", XpLine(2), std::string(100, '\0'), "\n", XpLine(3)}));
  EXPECT_TRUE(Poll(tail));
  EXPECT_EQ(Amounts(tail), (std::vector<int64_t>{2, 3}));
}

TEST_F(TailTest, OverlongLinesEndTheBatch) {
  const std::string header = "4/12 21:03:07.512  You gain 7 experience.";
  struct Case {
    std::string name;
    std::vector<std::string> polls;          // data appended before each poll
    std::vector<std::vector<int64_t>> want;  // events after each poll
  };
  const Case cases[] = {
      {"a line of exactly 1 MiB is parsed",
       {XpLine(1) + header + std::string(Tail::kMaxLine - header.size(), ' ') + "\n" + XpLine(2)},
       {{1, 7, 2}}},
      {"a line over 1 MiB ends the batch",
       {XpLine(1) + header + std::string(Tail::kMaxLine - header.size() + 1, ' ') + "\n" + XpLine(2),
        XpLine(3)},
       {{1}, {1, 3}}},
      {"with a carriage return the line is one byte longer",
       {header + std::string(Tail::kMaxLine - header.size(), ' ') + "\r\n" + XpLine(2)},
       {{}}},
      {"a long line arriving over several polls",
       {XpLine(1) + std::string(700 << 10, 'y'), std::string(700 << 10, 'y'),
        Concat({"\n", XpLine(2), XpLine(3)}), XpLine(4)},
       {{1}, {1}, {1}, {1, 4}}},
      {"several MiB in one line, then normal lines",
       {XpLine(1), std::string(6 << 20, 'z') + "\n" + XpLine(5), XpLine(6)},
       {{1}, {1}, {1, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_);
    Tail tail(path_);
    for (size_t i = 0; i < c.polls.size(); ++i) {
      Append(c.polls[i]);
      (void)Poll(tail);
      EXPECT_EQ(Amounts(tail), c.want[i]) << "poll " << i;
    }
  }
}

TEST_F(TailTest, KeepsTheNewestFiveThousandEvents) {
  std::string data;
  for (int64_t i = 1; i <= 12000; ++i) data += XpLine(i);
  Append(data);
  Tail tail(path_);
  EXPECT_TRUE(Poll(tail));
  ASSERT_EQ(tail.Events().size(), Tail::kMaxEvents);
  EXPECT_EQ(tail.Events().front().N, 7001);
  EXPECT_EQ(tail.Events().back().N, 12000);
  data.clear();
  for (int64_t i = 12001; i <= 12010; ++i) data += XpLine(i);
  Append(data);
  EXPECT_TRUE(Poll(tail));
  ASSERT_EQ(tail.Events().size(), Tail::kMaxEvents);
  EXPECT_EQ(tail.Events().front().N, 7011);
  EXPECT_EQ(tail.Events().back().N, 12010);
}

TEST_F(TailTest, BinaryJunkBetweenLines) {
  uint64_t state = 42;
  const auto next_byte = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<char>(state >> 56);
  };
  std::string data;
  for (int block = 0; block < 200; ++block) {
    for (int i = 0; i < 500; ++i) data += next_byte();
    data += '\n';
    data += XpLine(block);
  }
  Append(data);
  Tail tail(path_);
  EXPECT_TRUE(Poll(tail));
  std::vector<int64_t> want;
  for (int block = 0; block < 200; ++block) want.push_back(block);
  EXPECT_EQ(Amounts(tail), want);
}

// Drops the capabilities that let root read any file, so that a file without
// read permission fails to open even in a root test container.
bool DropFileReadOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
  }
  return syscall(SYS_capset, &header, data) == 0;
}

// Polls a log that turns unreadable and then readable again; the exit code
// says what went wrong (0: nothing).
int ReadErrorScenario(const std::string& path, SystemTime now) {
  if (!DropFileReadOverride()) return 2;
  Tail tail(path);
  std::ofstream(path, std::ios::binary | std::ios::app) << XpLine(1);
  if (!tail.Poll(now, Zone::kLocal)) return 3;
  const int64_t offset = tail.Offset();
  std::ofstream(path, std::ios::binary | std::ios::app) << XpLine(2);
  chmod(path.c_str(), 0);
  if (tail.Poll(now, Zone::kLocal)) return 4;
  if (tail.Offset() != offset) return 5;
  if (tail.ModTime() == SystemTime{}) return 6;
  chmod(path.c_str(), 0600);
  if (!tail.Poll(now, Zone::kLocal)) return 7;
  if (Amounts(tail) != std::vector<int64_t>{1, 2}) return 8;
  return 0;
}

TEST_F(TailTest, ReadErrorsLeaveTheOffset) {
  // In a child process, which may drop its capabilities freely.
  EXPECT_EXIT(std::_Exit(ReadErrorScenario(path_, now_)), ::testing::ExitedWithCode(0), "");
}

TEST_F(TailTest, PlaySession) {
  Tail tail("testdata/play_session.txt");
  ASSERT_TRUE(Poll(tail));
  using K = EventKind;
  struct Want {
    std::string clock;  // local time of day with milliseconds
    K kind;
    int64_t n;
    int64_t rested;
    std::string text;
    bool kill;
  };
  const Want want[] = {
      {"20:58:41.102", K::kZone, 0, 0, "Elwynn Forest", false},
      {"20:58:41.102", K::kZone, 0, 0, "Elwynn Forest", false},
      {"20:59:02.311", K::kQuestAccepted, 0, 0, "Wolves Across the Border", false},
      {"20:59:40.004", K::kExperience, 180, 90, "", true},
      {"20:59:41.250", K::kMoney, 27, 0, "", false},
      {"21:00:15.006", K::kExperience, 190, 95, "", true},
      {"21:00:16.482", K::kMoney, 112, 0, "", false},
      {"21:00:48.733", K::kExperience, 90, 0, "", true},
      {"21:01:12.090", K::kMoney, 35, 0, "", false},
      {"21:02:05.377", K::kQuestCompleted, 0, 0, "Wolves Across the Border", false},
      {"21:02:05.377", K::kExperience, 1250, 625, "", false},
      {"21:02:05.377", K::kMoney, 12500, 0, "", false},
      {"21:02:06.100", K::kLevel, 11, 0, "", false},
      {"21:03:07.512", K::kExperience, 1250, 625, "", false},
      {"21:04:44.020", K::kQuestAccepted, 0, 0, "The Fargodeep Mine", false},
      {"21:05:12.764", K::kExperience, 55, 0, "Fargodeep Mine", false},
      {"21:06:40.188", K::kExperience, 210, 0, "", true},
      {"21:09:58.300", K::kZone, 0, 0, "Westfall", false},
      {"21:09:58.300", K::kZone, 0, 0, "Westfall", false},
      {"21:10:30.060", K::kExperience, 300, 0, "", false},
  };
  const auto& events = tail.Events();
  ASSERT_EQ(events.size(), std::size(want));
  for (size_t i = 0; i < events.size(); ++i) {
    const auto& w = want[i];
    const int h = std::stoi(w.clock.substr(0, 2)), m = std::stoi(w.clock.substr(3, 2)),
              s = std::stoi(w.clock.substr(6, 2)), ms = std::stoi(w.clock.substr(9, 3));
    EXPECT_EQ(events[i].At, Utc(2026, 4, 12, h - 2, m, s, ms)) << i;
    EXPECT_EQ(events[i].Kind, w.kind) << i;
    EXPECT_EQ(events[i].N, w.n) << i;
    EXPECT_EQ(events[i].Rested, w.rested) << i;
    EXPECT_EQ(events[i].Text, w.text) << i;
    EXPECT_EQ(events[i].Kill, w.kill) << i;
  }

  // The character saved at 21:00:30 at level 10 with 7000 of 7600.
  const int64_t saved_at = std::chrono::floor<std::chrono::seconds>(Utc(2026, 4, 12, 19, 0, 30))
                               .time_since_epoch()
                               .count();
  const auto live = Apply(saved_at, 10, 7000, 7600, 2000, events);
  ASSERT_TRUE(live);
  EXPECT_EQ(json::Encode(*live),
            "{\"since\":" + std::to_string(saved_at) + ",\"lastEvent\":" + std::to_string(saved_at + 600) +
                R"(,"level":11,"xp":2555,"xpMax":8800,"rested":750,"xpGained":3155,"kills":2,)"
                R"("questsDone":["Wolves Across the Border"],"accepted":["The Fargodeep Mine"],)"
                R"("money":12535,"zone":"Westfall"})");
  // A character saved at level 12 cannot have written this log.
  EXPECT_FALSE(Apply(saved_at, 12, 0, 0, 0, events));
}

}  // namespace
}  // namespace kv::chatlog
