#include "engine/engine.h"

#include <ctime>
#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/engine_test_fixture.h"
#include "engine/state_file.h"

namespace kv::engine {
namespace {

using ::testing::HasSubstr;

class ScanTest : public EngineFixture {};

TEST_F(ScanTest, ReadsSavesAndKeysCharacters) {
  Start();
  json::Json keyless = Sync(1, 0, "load", NowSeconds(), 12, "");
  WriteSave(Sync(3, 0, "load", NowSeconds()));
  WriteSave(keyless, "Jaina", "Stormwind");
  engine_->Scan(Context::Background());

  auto thrall = Find("Thrall-Whitemane");
  ASSERT_TRUE(thrall);
  EXPECT_EQ(thrall->snapshot->seq, 3);
  EXPECT_EQ(thrall->flavor, "_classic_era_");
  EXPECT_EQ(thrall->file.character, "Thrall");
  EXPECT_EQ(thrall->problem, "");
  EXPECT_EQ(thrall->updatedAt.time, Now());
  // A snapshot without a key is known by its folders.
  ASSERT_TRUE(Find("Jaina-Stormwind"));
  EXPECT_TRUE(engine_->Changed().try_take());
  EXPECT_EQ(engine_->History("Thrall-Whitemane").size(), 1u);
  EXPECT_EQ(fake_.RequestCount(), 0u);  // a "load" save asks nothing
}

TEST_F(ScanTest, ReadsAFileOnlyAfterItSettled) {
  Start();
  WriteFile("Thrall", "Whitemane", testing::SavedVariablesText(Sync(1, 0, "load", NowSeconds())),
            std::chrono::milliseconds(0));
  engine_->Scan(Context::Background());
  EXPECT_FALSE(Find("Thrall-Whitemane"));

  // Written again before it settled: only the second version is read.
  WriteFile("Thrall", "Whitemane", testing::SavedVariablesText(Sync(2, 0, "load", NowSeconds())),
            std::chrono::milliseconds(100));
  engine_->Scan(Context::Background());
  EXPECT_FALSE(Find("Thrall-Whitemane"));
  Advance(std::chrono::milliseconds(250));
  engine_->Scan(Context::Background());
  ASSERT_TRUE(Find("Thrall-Whitemane"));
  EXPECT_EQ(Find("Thrall-Whitemane")->snapshot->seq, 2);
}

TEST_F(ScanTest, ComparesTimeAndSizeToNoticeChanges) {
  Start();
  const std::string path = WriteSave(Sync(1, 0, "load", NowSeconds()));
  engine_->Scan(Context::Background());
  const auto first_time = std::filesystem::last_write_time(path);

  // New content of the same size with the old time: taken as unchanged.
  WriteSave(Sync(2, 0, "load", NowSeconds()));
  std::filesystem::last_write_time(path, first_time);
  engine_->Scan(Context::Background());
  EXPECT_EQ(Find("Thrall-Whitemane")->snapshot->seq, 1);

  // Same time, other size: read.
  WriteSave(Sync(22, 0, "load", NowSeconds()));
  std::filesystem::last_write_time(path, first_time);
  engine_->Scan(Context::Background());
  EXPECT_EQ(Find("Thrall-Whitemane")->snapshot->seq, 22);
}

TEST_F(ScanTest, ANewCharacterIsFoundAtTheNextScan) {
  Start();
  WriteSave(Sync(1, 0, "load", NowSeconds()));
  engine_->Scan(Context::Background());
  // Folder times move in clock ticks of a few milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteSave(Sync(1, 0, "load", NowSeconds(), 10, "Jaina-Whitemane"), "Jaina");
  engine_->Scan(Context::Background());
  EXPECT_TRUE(Find("Jaina-Whitemane"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteSave(Sync(1, 0, "load", NowSeconds(), 10, "Anduin-Mankrik"), "Anduin", "Mankrik");
  engine_->Scan(Context::Background());
  EXPECT_TRUE(Find("Anduin-Mankrik"));
}

TEST_F(ScanTest, BadDataNeverReplacesGoodData) {
  Start();
  WriteSave(Sync(1, 0, "load", NowSeconds()));
  engine_->Scan(Context::Background());

  struct Case {
    const char* name;
    std::string text;
    std::string problem;
    bool logged;
  };
  json::Json newer_contract = Sync(2, 0, "load", NowSeconds());
  newer_contract["contract"] = 2;
  const Case cases[] = {
      {"damaged", "KorvelSync = { [\"seq\"] = ", "", true},
      {"cut off", testing::SavedVariablesText(Sync(3, 0, "load", NowSeconds())).substr(0, 120), "",
       true},
      {"no snapshot yet", "KorvelSync = nil\n", "", false},
      {"newer contract", testing::SavedVariablesText(newer_contract),
       "Update Wayloom and Wayloom Companion: addon uses companion contract 2, this app "
       "understands 1",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t lines = Log().size();
    Advance(std::chrono::seconds(1));
    const std::string path = WriteFile("Thrall", "Whitemane", c.text);
    engine_->Scan(Context::Background());
    auto thrall = Find("Thrall-Whitemane");
    EXPECT_EQ(thrall->snapshot->seq, 1);
    EXPECT_EQ(thrall->problem, c.problem);
    const auto log = Log();
    EXPECT_EQ(log.size(), lines + (c.logged ? 1 : 0));
    if (c.logged) {
      EXPECT_THAT(log.back(), HasSubstr("Couldn't read " + path + ": lua data line"));
    }
    // The same bad content is not read (or logged) again.
    engine_->Scan(Context::Background());
    EXPECT_EQ(Log().size(), log.size());
  }
  // A good save clears the problem.
  Advance(std::chrono::seconds(1));
  WriteSave(Sync(4, 0, "load", NowSeconds()));
  engine_->Scan(Context::Background());
  EXPECT_EQ(Find("Thrall-Whitemane")->snapshot->seq, 4);
  EXPECT_EQ(Find("Thrall-Whitemane")->problem, "");
}

TEST_F(ScanTest, ABrokenFileOfAnUnknownCharacterIsLoggedOnce) {
  Start();
  WriteFile("Rexxar", "Whitemane", "KorvelSync = {{{");
  for (int i = 0; i < 3; ++i) engine_->Scan(Context::Background());
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_TRUE(engine_->Characters().empty());
  Advance(std::chrono::seconds(1));
  WriteSave(Sync(1, 0, "load", NowSeconds(), 30, "Rexxar-Whitemane"), "Rexxar");
  engine_->Scan(Context::Background());
  EXPECT_TRUE(Find("Rexxar-Whitemane"));
}

TEST_F(ScanTest, FlavourWithoutTheAddonIsAProblem) {
  std::filesystem::remove_all(FlavorDir() + "/Interface");
  dir_.Write("wow/_classic_era_/Data/common.MPQ", "");
  Start();
  WriteSave(Sync(1, 0, "load", NowSeconds()));
  engine_->Scan(Context::Background());
  EXPECT_EQ(Find("Thrall-Whitemane")->problem, "Wayloom isn't installed in _classic_era_");
}

TEST_F(ScanTest, NoInstallationDoesNothing) {
  Options options = MakeOptions();
  options.install = [] { return wow::Inspection{}; };
  Engine engine(options);
  WriteSave(Sync(1, 0, "load", NowSeconds()));
  engine.Scan(Context::Background());
  EXPECT_TRUE(engine.Characters().empty());
  EXPECT_TRUE(Log().empty());
}

TEST_F(ScanTest, ChatLogProgressGoesToTheCharacterSavedLast) {
  Start();
  const int64_t saved = NowSeconds() - 120;
  WriteSave(Sync(1, 0, "load", saved - 60, 20));
  WriteSave(Sync(1, 0, "load", saved, 20, "Jaina-Whitemane"), "Jaina");
  // The log's time stamps carry no year and no zone (UTC here).
  const std::time_t t = static_cast<std::time_t>(NowSeconds() - 30);
  std::tm tm{};
  gmtime_r(&t, &tm);
  dir_.Write("wow/_classic_era_/Logs/WoWChatLog.txt",
             fmt::format("{}/{} {:02}:{:02}:{:02}.000  Thunder Lizard dies, you gain 140 "
                         "experience.\n",
                         tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec));
  engine_->Scan(Context::Background());

  auto jaina = Find("Jaina-Whitemane");
  auto thrall = Find("Thrall-Whitemane");
  ASSERT_TRUE(jaina && jaina->live);
  EXPECT_EQ(jaina->live->xpGained, 140);
  EXPECT_EQ(jaina->live->xp, 1140);
  EXPECT_GT(jaina->chatLogAt, 0);
  EXPECT_FALSE(thrall->live);
  EXPECT_EQ(thrall->chatLogAt, jaina->chatLogAt);

  // The current snapshot carries the progress; the stored one does not.
  auto current = engine_->CurrentSnapshot("Jaina-Whitemane");
  ASSERT_TRUE(current->sinceSave);
  EXPECT_EQ(current->sinceSave->xpGained, 140);
  EXPECT_EQ(current->sinceSave->savedLevel, 20);
  EXPECT_EQ(current->character.xp, 1140);
  EXPECT_EQ(jaina->snapshot->character.xp, 1000);
  EXPECT_FALSE(engine_->CurrentSnapshot("Thrall-Whitemane")->sinceSave);

  // Thrall saves later: the progress moves to him.
  Advance(std::chrono::seconds(1));
  WriteSave(Sync(2, 0, "load", NowSeconds() - 40, 20));
  engine_->Scan(Context::Background());
  EXPECT_TRUE(Find("Thrall-Whitemane")->live);
  EXPECT_FALSE(Find("Jaina-Whitemane")->live);
}

TEST_F(ScanTest, SessionAndWeeklyNeedASnapshot) {
  Start();
  EXPECT_FALSE(engine_->Session("Thrall-Whitemane").first);
  EXPECT_FALSE(engine_->Weekly("Thrall-Whitemane").second);
  WriteSave(Sync(1, 0, "load", NowSeconds()));
  engine_->Scan(Context::Background());
  auto [current, summary] = engine_->Session("Thrall-Whitemane");
  ASSERT_TRUE(current);
  EXPECT_EQ(summary.saves, 1);
  EXPECT_TRUE(engine_->Weekly("Thrall-Whitemane").second);
}

TEST_F(ScanTest, StateFileBringsCharactersBack) {
  dir_.Write("state.json", R"({"characters":{"Thrall-Whitemane":{"flavorDir":")" + FlavorDir() +
                               R"(","answeredSeq":9,"lastHash":"00112233aabbccdd","latency":0,)"
                               R"("inbox":{"contract":1,"character":"Thrall-Whitemane",)"
                               R"("basedOnSeq":9,"generatedAt":1,"status":"ok",)"
                               R"("headline":"Go west","steps":[],"tips":[],"skips":[]},)"
                               R"("history":[{"at":)" + std::to_string(NowSeconds() - 3600) +
                               R"(,"level":20,"xp":5,"xpMax":8800,"money":0}]}}})");
  Start();
  // Known before its file is read.
  auto thrall = Find("Thrall-Whitemane");
  ASSERT_TRUE(thrall);
  EXPECT_EQ(thrall->inbox->headline, "Go west");
  EXPECT_EQ(thrall->flavor, "_classic_era_");
  EXPECT_FALSE(thrall->snapshot);
  EXPECT_EQ(engine_->History("Thrall-Whitemane").size(), 1u);

  // A new save adds a history point and writes the state back, a stored
  // latency of 0 as 1.
  WriteSave(Sync(10, 9, "load", NowSeconds()));
  engine_->Scan(Context::Background());
  StateFile saved = LoadStateFile(StatePath());
  const SavedCharacter& again = saved.characters.at("Thrall-Whitemane");
  EXPECT_EQ(again.latency, 1);
  EXPECT_EQ(again.answeredSeq, 9);
  EXPECT_EQ(again.history.size(), 2u);
  EXPECT_EQ(again.inbox->headline, "Go west");
  auto text = ReadWholeFile(StatePath());
  EXPECT_THAT(*text, HasSubstr("{\n  \"characters\": {\n    \"Thrall-Whitemane\": {\n"));
}

TEST_F(ScanTest, UnreadableStateFileStartsEmpty) {
  dir_.Write("state.json", "{not json");
  Start();
  EXPECT_TRUE(engine_->Characters().empty());
}

TEST_F(ScanTest, RunScansUntilTheContextEnds) {
  Start();
  WriteSave(Sync(1, 0, "load", NowSeconds()));
  const Context ctx = Context::Background().WithCancel();
  std::thread run([&] { engine_->Run(ctx); });
  for (int i = 0; i < 200 && !Find("Thrall-Whitemane"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(Find("Thrall-Whitemane"));
  ctx.Cancel();
  run.join();
}

}  // namespace
}  // namespace kv::engine
