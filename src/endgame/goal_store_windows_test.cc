#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/folder_listing.h"
#include "endgame/goal_store.h"
#include "support/temp_dir.h"

namespace kv::endgame {
namespace {

// In a settings folder below a long non-ASCII path: an unreadable goal list
// is moved aside (not lost), and goals set afterwards are read back.
TEST(GoalStoreWindowsTest, MovesAnUnreadableFileAsideAndKeepsNewGoals) {
  testing::TempDir dir;
  const std::string folder = dir.Deep("Roaming/Körvel Companion");
  const std::string path = folder + "/goals.json";
  ASSERT_TRUE(WriteFileAtomic(path, "not json {").ok());

  std::vector<std::string> lines;
  GoalStore store(path, [&](std::string line) { lines.push_back(std::move(line)); });
  EXPECT_FALSE(store.GoalOf("Thrall-Realm"));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("goals.json.unreadable-"), std::string::npos) << lines[0];
  ASSERT_TRUE(store.SetGoal("Thrall-Realm", Goal{"Mount", 100, 0, 0}).ok());

  const auto entries = ListFolder(folder);
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 2u);
  GoalStore again(path, nullptr);
  EXPECT_EQ(again.GoalOf("Thrall-Realm"), (Goal{"Mount", 100, 0, 0}));
}

}  // namespace
}  // namespace kv::endgame
