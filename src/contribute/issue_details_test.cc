/*
 * Tests IssueDetailsFor and Digest on two characters, one with a saved snapshot and one without,
 * plus 30 log lines. They check that texts lose the characters' names and an e-mail address, and
 * that steps and log lines are capped. They also check that a note already sent is not offered
 * again, and that the digest follows any change in the details.
 */
#include "contribute/issue_details.h"

#include <gtest/gtest.h>

namespace kv::contribute {
namespace {

// A snapshot whose seven plan steps exceed the five kept, whose first step detail and problem name
// the character, and whose note carries an e-mail address and is stamped 500.
std::shared_ptr<const contract::Snapshot> Save(const std::string& name, const std::string& realm) {
  auto s = std::make_shared<contract::Snapshot>();
  s->addon = "1.3.0";
  s->character.key = name + "-" + realm;
  s->character.name = name;
  s->character.realm = realm;
  s->character.level = 22;
  s->location.zone = "The Barrens";
  for (int i = 0; i < 7; ++i) s->plan.steps.push_back({"quest", "Step " + std::to_string(i), i == 0 ? "near Thrall" : ""});
  contract::Quest quest;
  quest.id = 870;
  quest.title = "The Forgotten Pools";
  quest.level = 20;
  quest.complete = true;
  s->quests.push_back(quest);
  s->problems = {"bags: Thrall's bag 3 not ready"};
  s->issue = contract::IssueNote{"arrow points wrong, mail me at a@b.cc", 500, "Step 1", "Barrens", {}, {}};
  return s;
}

IssueInputs Inputs() {
  IssueInputs in;
  in.app = "0.1.0";
  in.addon = "1.4.0";
  in.aiProvider = "openai";
  in.characters = {
      {"Thrall-Whitemane", "_classic_era_", {"ACC", "Whitemane", "Thrall", "/games/wow/WTF/Thrall.lua"},
       Save("Thrall", "Whitemane"), nullptr},
      {"Jaina-Whitemane", "_classic_", {"ACC", "Whitemane", "Jaina", "/games/j.lua"}, nullptr, nullptr},
  };
  // Times start at 3600 s, so line i is stamped 01:00:i in UTC. The last line is rewritten to
  // mention the unsaved character, whose name comes only from its file record.
  for (int i = 0; i < 30; ++i) in.log.push_back({SystemTime(std::chrono::seconds(3600 + i)), "line " + std::to_string(i)});
  in.log.back().text = "Jaina said hi";
  return in;
}

TEST(IssueDetailsTest, TheChosenCharacterScrubbed) {
  const issueDetails d = IssueDetailsFor(Inputs(), "");
  // The expected pair holds only for a linux/amd64 build.
  EXPECT_EQ(d.os, "linux/amd64");
  EXPECT_EQ(d.extra.at("AI"), "Own OpenAI key");
  EXPECT_EQ(d.extra.at("Addon running in game"), "1.3.0");
  ASSERT_TRUE(d.game);
  EXPECT_EQ(d.game->flavor, "_classic_era_");
  ASSERT_EQ(d.game->steps.size(), 5u);
  EXPECT_EQ(d.game->steps[0], "Step 0 (near <character>)");
  EXPECT_EQ(d.game->quests, std::vector<std::string>{"870 The Forgotten Pools [20, complete]"});
  EXPECT_EQ(d.game->problems[0], "bags: <character>'s bag 3 not ready");
  ASSERT_TRUE(d.inGame);
  EXPECT_EQ(d.inGame->note, "arrow points wrong, mail me at <email>");
  ASSERT_EQ(d.log.size(), kIssueLogLines);
  EXPECT_EQ(d.log.front(), "01:00:05 line 5");
  EXPECT_EQ(d.log.back(), "01:00:29 <character> said hi");
}

TEST(IssueDetailsTest, ANoteAlreadySentIsNotOfferedAgain) {
  IssueInputs in = Inputs();
  in.issueSentAt = 500;
  EXPECT_FALSE(IssueDetailsFor(in, "Thrall-Whitemane").inGame);
  in.issueSentAt = 499;
  EXPECT_TRUE(IssueDetailsFor(in, "Thrall-Whitemane").inGame);
}

TEST(IssueDetailsTest, UnknownOrUnsavedCharactersHaveNoGame) {
  EXPECT_FALSE(IssueDetailsFor(Inputs(), "Nobody-Nowhere").game);
  // Jaina is known but has no snapshot, so she gets no game either.
  EXPECT_FALSE(IssueDetailsFor(Inputs(), "Jaina-Whitemane").game);
}

TEST(IssueDetailsTest, TheDigestFollowsTheDetails) {
  IssueInputs in = Inputs();
  const std::string before = Digest(IssueDetailsFor(in, ""));
  EXPECT_EQ(Digest(IssueDetailsFor(in, "")), before);
  in.log.push_back({SystemTime(std::chrono::seconds(4000)), "a new line"});
  // The new line shifts the 25-line window, so the log, and with it the digest, changes.
  EXPECT_NE(Digest(IssueDetailsFor(in, "")), before);
}

}  // namespace
}  // namespace kv::contribute
