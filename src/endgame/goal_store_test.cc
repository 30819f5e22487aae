/*
 * Tests GoalStore against real files in a temporary folder. They cover saving and reloading, that
 * a failed write leaves memory as it was, that a bad file is set aside once and kept, and that
 * recaps replace each other per key.
 */
#include "endgame/goal_store.h"

#include <filesystem>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "support/temp_dir.h"

namespace kv::endgame {
namespace {

namespace fs = std::filesystem;

TEST(GoalStoreTest, SetRemoveAndReload) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/goals.json";
  {
    GoalStore store(path, nullptr);
    EXPECT_FALSE(store.GoalOf("Thrall-Realm"));
    ASSERT_TRUE(store.SetGoal("Thrall-Realm", Goal{"Mount", 10000000, 100, 5}));
    ASSERT_TRUE(store.SetGoal("Jaina-Realm", Goal{"Bags", 50000, 0, 0}));
    ASSERT_TRUE(store.SetGoal("Jaina-Realm", std::nullopt));
  }
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The saved file must be readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // setAt and startMoney appear because they are nonzero, and the removed Jaina-Realm goal is
  // absent.
  EXPECT_EQ(*ReadWholeFile(path),
            "{\n  \"Thrall-Realm\": {\n    \"label\": \"Mount\",\n    \"target\": 10000000,\n"
            "    \"setAt\": 100,\n    \"startMoney\": 5\n  }\n}\n");
  GoalStore again(path, nullptr);
  EXPECT_EQ(again.GoalOf("Thrall-Realm"), (Goal{"Mount", 10000000, 100, 5}));
  EXPECT_FALSE(again.GoalOf("Jaina-Realm"));
}

TEST(GoalStoreTest, AFailedWriteChangesNothing) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/goals.json";
  GoalStore store(path, nullptr);
  ASSERT_TRUE(store.SetGoal("Thrall-Realm", Goal{"Mount", 100, 0, 0}));
  // A folder where the file was: the rename over it fails.
  fs::remove(path);
  fs::create_directories(path + "/in-the-way");
  // Both a change and a removal must fail here, and GoalOf must still return the goal held in
  // memory.
  EXPECT_FALSE(store.SetGoal("Thrall-Realm", Goal{"Other", 200, 0, 0}));
  EXPECT_FALSE(store.SetGoal("Thrall-Realm", std::nullopt));
  EXPECT_EQ(store.GoalOf("Thrall-Realm"), (Goal{"Mount", 100, 0, 0}));
}

TEST(GoalStoreTest, AFileThatIsNoGoalListIsKeptAsideNotOverwritten) {
  // The three cases are text that is not JSON, JSON that is not an object, and an object whose
  // goal has a field of the wrong type.
  for (const char* text : {"not json {", "[1, 2]", R"({"Thrall-Realm": {"target": "lots"}})"}) {
    testing::TempDir dir;
    const std::string path = dir.path() + "/goals.json";
    ASSERT_TRUE(WriteFileAtomic(path, text));
    std::vector<std::string> lines;
    GoalStore store(path, [&](std::string line) { lines.push_back(std::move(line)); });
    EXPECT_FALSE(store.GoalOf("Thrall-Realm")) << text;
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_NE(lines[0].find("goals.json.unreadable-"), std::string::npos) << lines[0];
    // Saving after the set-aside succeeds, because the rename cleared the path and left unusable_
    // unset.
    ASSERT_TRUE(store.SetGoal("Jaina-Realm", Goal{"Bags", 50000, 0, 0}));
    int kept = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().starts_with("goals.json.unreadable-")) {
        ++kept;
        EXPECT_EQ(*ReadWholeFile(entry.path().string()), text);
      }
    }
    EXPECT_EQ(kept, 1) << text;
    // The store does not load again, so SetGoal adds no second line.
    EXPECT_EQ(lines.size(), 1u);  // said once
  }
}

TEST(GoalStoreTest, RecapsAreKeptPerCharacter) {
  // Recaps never touch the file, so a path that cannot exist works here.
  GoalStore store("/nonexistent/goals.json", nullptr);
  EXPECT_FALSE(store.Recap("Thrall-Realm"));
  store.SetRecap("Thrall-Realm", EndgameReport{"First", "", {}, {}, ""});
  store.SetRecap("Thrall-Realm", EndgameReport{"Second", "", {}, {}, ""});
  EXPECT_EQ(store.Recap("Thrall-Realm")->headline, "Second");
}

}  // namespace
}  // namespace kv::endgame
