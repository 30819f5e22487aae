#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>

#include "base/atomic_file.h"
#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "chatlog/tail.h"
#include "support/temp_dir.h"

namespace kv::chatlog {
namespace {

constexpr char kXp10[] = "4/12 21:03:07.512  You gain 10 experience.\r\n";
constexpr char kXp20[] = "4/12 21:03:08.512  You gain 20 experience.\r\n";

std::vector<int64_t> Amounts(const Tail& tail) {
  std::vector<int64_t> out;
  for (const auto& e : tail.Events()) out.push_back(e.N);
  return out;
}

bool Append(const WindowsHandle& log, std::string_view line) {
  DWORD written = 0;
  return ::WriteFile(log.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size();
}

// The game keeps its chat log open for appending and shares it for reading
// only; the tail follows it under a long non-ASCII path all the same, and
// notices when the log is replaced by another file of the same size.
TEST(TailWindowsTest, FollowsALogTheGameHoldsOpenAndNoticesAReplacement) {
  testing::TempDir dir;
  const std::string path = dir.Deep("Wörld of Warcraft/_classic_era_") + "/Logs/WoWChatLog.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "").ok());
  WindowsHandle game(::CreateFileW(SystemPath(path).value().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(game.ok());
  const SystemTime now = std::chrono::system_clock::now();

  Tail tail(path);
  EXPECT_FALSE(tail.Poll(now, Zone::kUtc));
  ASSERT_TRUE(Append(game, kXp10));
  EXPECT_TRUE(tail.Poll(now, Zone::kUtc));
  EXPECT_EQ(Amounts(tail), std::vector<int64_t>{10});
  EXPECT_NE(tail.ModTime(), SystemTime{});
  game.Close();

  // Replaced by a file of the same size: read afresh.
  ASSERT_TRUE(WriteFileAtomic(path, kXp20).ok());
  EXPECT_TRUE(tail.Poll(now, Zone::kUtc));
  EXPECT_EQ(Amounts(tail), std::vector<int64_t>{20});

  ASSERT_TRUE(::DeleteFileW(SystemPath(path).value().c_str()));
  EXPECT_FALSE(tail.Poll(now, Zone::kUtc));
  EXPECT_EQ(tail.ModTime(), SystemTime{});
}

}  // namespace
}  // namespace kv::chatlog
