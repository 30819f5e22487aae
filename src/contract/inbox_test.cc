/*
 * These tests check that Sanitize rewrites an Inbox in place against a set of known quest IDs. It
 * forces the contract to 1 and keeps only an exact "error" status. Texts are trimmed, their
 * whitespace runs collapsed, '|' turned into '/', and overlong ones cut to a limit that ends in
 * "...". Blank, unknown or duplicate entries are dropped before each list is capped. KnownQuestIDs
 * is checked to gather IDs from both the quest log and the pickups.
 */
#include "contract/inbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::contract {
namespace {

// Sanitize treats these as the known quests, so 99 and 404 below stand for IDs it must drop.
const std::set<json::Int> kKnown = {11, 12, 13, 14, 15, 16, 17, 18};

TEST(SanitizeTest, StatusAndContract) {
  struct Case {
    const char* status;
    const char* want;
  } cases[] = {{"error", "error"}, {"ERROR", "ok"}, {"Error", "ok"}, {"", "ok"},
               {"ok", "ok"}, {"thinking", "ok"}, {" error", "ok"}};
  for (const Case& c : cases) {
    Inbox inbox;
    // The contract is set to 5 so the check below shows that Sanitize overwrites it with 1
    // whatever it held.
    inbox.contract = 5;
    inbox.status = c.status;
    Sanitize(inbox, kKnown);
    EXPECT_EQ(inbox.status, c.want) << c.status;
    EXPECT_EQ(inbox.contract, 1);
  }
}

TEST(SanitizeTest, CleansTopTextsToTheirLimits) {
  Inbox inbox;
  inbox.error = std::string(300, 'e');
  inbox.source = " Claude |  Opus ";
  inbox.headline = std::string(200, 'h');
  Sanitize(inbox, kKnown);
  // The error is capped at 240 characters including the dots: 300 'e's become 237 plus "...".
  EXPECT_EQ(inbox.error, std::string(237, 'e') + "...");
  // The padding is trimmed, the double space collapsed to one, and '|' replaced by '/'.
  EXPECT_EQ(inbox.source, "Claude / Opus");
  // The headline limit is 160: 157 'h's plus "...". The source limit is 60: 61 's's give 57 plus
  // "...".
  EXPECT_EQ(inbox.headline, std::string(157, 'h') + "...");

  Inbox long_source;
  long_source.source = std::string(61, 's');
  Sanitize(long_source, kKnown);
  EXPECT_EQ(long_source.source, std::string(57, 's') + "...");
}

std::vector<std::string> StepTexts(const Inbox& inbox) {
  std::vector<std::string> texts;
  for (const Step& step : inbox.steps) texts.push_back(step.text);
  return texts;
}

TEST(SanitizeTest, StepsAreCleanedFilteredAndCapped) {
  Inbox inbox;
  for (int i = 1; i <= 9; ++i) {
    inbox.steps.push_back(Step{"travel", "step " + std::to_string(i)});
    // This whitespace-only step is removed before the cap of eight is applied, so step 9 is the
    // one cut off.
    if (i == 2) inbox.steps.push_back(Step{"travel", "  \n "});  // dropped, not counted
  }
  Sanitize(inbox, kKnown);
  EXPECT_EQ(StepTexts(inbox), (std::vector<std::string>{"step 1", "step 2", "step 3", "step 4",
                                                          "step 5", "step 6", "step 7", "step 8"}));

  Inbox one;
  one.steps.push_back(Step{"Travel", "go |cff00ff00north|r", "  via\tthe road ",
                           {99, 11, 12, 99, 13, 14, 15, 16, 17}});
  Sanitize(one, kKnown);
  ASSERT_EQ(one.steps.size(), 1u);
  // Kind matching is case-sensitive, so "Travel" is not a known kind and falls back to "other".
  EXPECT_EQ(one.steps[0].kind, "other");  // kinds match exactly
  EXPECT_EQ(one.steps[0].text, "go /cff00ff00north/r");
  EXPECT_EQ(one.steps[0].detail, "via the road");
  EXPECT_EQ(one.steps[0].questIDs, (std::vector<json::Int>{11, 12, 13, 14, 15, 16}));

  for (std::string_view kind : kStepKinds) {
    Inbox known_kind;
    known_kind.steps.push_back(Step{std::string(kind), "x"});
    Sanitize(known_kind, kKnown);
    EXPECT_EQ(known_kind.steps.at(0).kind, kind);
  }
}

TEST(SanitizeTest, TipsAreCleanedFilteredAndCapped) {
  Inbox inbox;
  // The tab-only tip is dropped first, leaving six tips; the cap of five then cuts "six".
  inbox.tips = {{"gear", "\t"}, {"route", "one"}, {"loot", "two"}, {"safety", "three"},
                {"farm", "four"}, {"general", "five"}, {"gear", "six"}};
  Sanitize(inbox, kKnown);
  ASSERT_EQ(inbox.tips.size(), 5u);
  EXPECT_EQ(inbox.tips[0].text, "one");
  EXPECT_EQ(inbox.tips[1].kind, "general");  // "loot" is no tip kind
  EXPECT_EQ(inbox.tips[4].text, "five");
}

TEST(SanitizeTest, SkipsOnlyForKnownQuestsOnceEach) {
  Inbox inbox;
  // Unknown 99 is dropped and the second 11 is dropped as a repeat. Of the remaining seven, the
  // cap of six cuts 17. The 100-character title is cut to 80.
  inbox.skips = {{99, "unknown"}, {11, std::string(100, 't'), "too\nhard"}, {11, "again"},
                 {12}, {13}, {14}, {15}, {16}, {17}};
  Sanitize(inbox, kKnown);
  std::vector<json::Int> ids;
  for (const Skip& skip : inbox.skips) ids.push_back(skip.questID);
  EXPECT_EQ(ids, (std::vector<json::Int>{11, 12, 13, 14, 15, 16}));
  EXPECT_EQ(inbox.skips[0].title, std::string(77, 't') + "...");
  EXPECT_EQ(inbox.skips[0].reason, "too hard");
}

TEST(SanitizeTest, AnswerIsCleanedOrRemoved) {
  Inbox empty_answer;
  // An answer whose text is blank is removed as a whole, even though its question is not empty.
  empty_answer.answer = Answer{"Where next?", " \n "};
  Sanitize(empty_answer, kKnown);
  EXPECT_FALSE(empty_answer.answer.has_value());

  Inbox answered;
  answered.answer = Answer{"Where|next?", std::string(1000, 'a')};
  Sanitize(answered, kKnown);
  ASSERT_TRUE(answered.answer.has_value());
  EXPECT_EQ(answered.answer->question, "Where/next?");
  // The answer text limit is 900: 1000 'a's become 897 plus "...".
  EXPECT_EQ(answered.answer->text, std::string(897, 'a') + "...");
}

TEST(SanitizeTest, EmptyListsAreStillWritten) {
  Inbox inbox;
  inbox.character = "A-Realm";
  inbox.basedOnSeq = 7;
  inbox.generatedAt = 1714550000;
  inbox.steps.push_back(Step{"farm", " "});
  inbox.skips.push_back(Skip{404});
  Sanitize(inbox, kKnown);
  // The blank step and the unknown skip are both dropped, yet the encoding still writes empty
  // arrays for steps, tips and skips. The absent answer is left out.
  EXPECT_EQ(json::Encode(inbox),
            R"({"contract":1,"character":"A-Realm","basedOnSeq":7,"generatedAt":1714550000,)"
            R"("status":"ok","steps":[],"tips":[],"skips":[]})");
}

TEST(KnownQuestIDsTest, QuestLogAndPickups) {
  Snapshot snapshot;
  snapshot.quests = {Quest{870}, Quest{871}};
  snapshot.pickups = {Pickup{900}, Pickup{870}};
  // 870 appears in both the quest log and the pickups, but the set holds it once.
  EXPECT_EQ(KnownQuestIDs(snapshot), (std::set<json::Int>{870, 871, 900}));
}

}  // namespace
}  // namespace kv::contract
