// The Snapshot the addon's own Lua saves, as the companion reads it: the
// addon's files run in the real Lua 5.1 against the game model of the
// addon's specs, the model writes the character's saved-variables file as
// the game does, and ReadSnapshot reads that file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "contract/snapshot.h"
#include "support/lua_canon.h"
#include "support/temp_dir.h"

namespace kv::contract {
namespace {

class AddonSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KV_LUA51).ends_with("NOTFOUND")) GTEST_SKIP() << "lua5.1 is not installed";
  }

  // Plays `actions` in the game model and returns the saved-variables file.
  std::string Play(const std::string& actions) {
    const std::string saved = dir_.Join("Wayloom.lua");
    const std::string command = fmt::format("'{}' '{}' --addon '{}' --saved '{}' {}", KV_LUA51,
                                            KV_GAME_SESSION, KV_ADDON_DIR, saved, actions);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return testing::ReadFileBytes(saved);
  }

  testing::TempDir dir_;
};

// A full quest log, full bags, a long question, a route planner with more
// than the caps allow, and a client that clears values while it logs out.
TEST_F(AddonSnapshotTest, FullCharacterReadsWithEveryCapAndTheMerge) {
  std::string question;
  for (int i = 0; i < 300; ++i) question += "\xC3\xA9";  // é, two bytes each
  const std::string bytes = Play(fmt::format(
      "--character full --planner --cleared-on-logout login '/kv ask {}' logout", question));

  auto read = ReadSnapshot(bytes);
  ASSERT_TRUE(read.ok()) << read.error().Text() << "\n" << bytes;
  const Snapshot& s = *read;
  EXPECT_EQ(s.contract, 1);
  EXPECT_EQ(s.seq, 1);
  EXPECT_EQ(s.requestSeq, 1);
  EXPECT_EQ(s.reason, "ask");
  EXPECT_EQ(s.question, question.substr(0, 237 * 2) + "...");
  EXPECT_EQ(s.addon, "0.1.0");

  EXPECT_EQ(s.character.key, "Brakka-Whitemane");
  EXPECT_EQ(s.character.level, 40);
  EXPECT_EQ(s.character.xp, 40000);
  EXPECT_EQ(s.character.xpMax, 85700);
  EXPECT_EQ(s.character.spec, "Enhancement");
  ASSERT_TRUE(s.character.talents.has_value());
  EXPECT_EQ(s.character.talents->trees.at(1).points, 10);
  EXPECT_EQ(s.character.professions.at("Mining"), 75);

  // Read while playing, cleared by the client at logout, merged back.
  EXPECT_EQ(s.character.money, 123456);
  EXPECT_EQ(s.gear.size(), 19u);
  EXPECT_EQ(s.gear.at(0).itemID, 7001);
  EXPECT_EQ(s.location.mapID, 1413);
  ASSERT_TRUE(s.location.world.has_value());
  EXPECT_EQ(s.location.world->x, -441);
  ASSERT_TRUE(s.bags.has_value());
  EXPECT_EQ(s.bags->free, 0);
  EXPECT_EQ(s.bags->items, 80);

  ASSERT_EQ(s.quests.size(), 25u);
  EXPECT_EQ(s.quests.at(0).title, "Quest number 1");  // colour and link codes removed
  EXPECT_EQ(s.quests.at(0).objectives.size(), 6u);
  EXPECT_EQ(s.quests.at(0).objectives.at(2).have, 2);
  EXPECT_EQ(s.quests.at(0).objectives.at(2).need, 3);
  EXPECT_EQ(s.pickups.size(), 15u);
  EXPECT_EQ(s.plan.steps.size(), 8u);
  EXPECT_EQ(s.mode, "leveling");
  EXPECT_TRUE(s.problems.empty());
  ASSERT_TRUE(s.session.has_value());
  EXPECT_EQ(s.session->startLevel, 40);
}

// Saves count on from the file the game read back, and only a request moves
// requestSeq.
TEST_F(AddonSnapshotTest, SavesCountOnAcrossSessions) {
  Play("login '/kv sync' logout");
  Play("login logout");
  auto read = ReadSnapshot(Play("login '/kv reload' logout"));
  ASSERT_TRUE(read.ok()) << read.error().Text();
  EXPECT_EQ(read->seq, 3);
  EXPECT_EQ(read->requestSeq, 1);
  EXPECT_EQ(read->reason, "load");
  EXPECT_EQ(read->character.key, "Thrall-Whitemane");
  EXPECT_EQ(read->quests.size(), 2u);
}

}  // namespace
}  // namespace kv::contract
