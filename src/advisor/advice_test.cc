#include "advisor/advice.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "advisor/state_text.h"

namespace kv::advisor {
namespace {

using json::Json;
using ::testing::HasSubstr;

TEST(AdviceSchemaTest, DescribesTheReplyStrictly) {
  const Json schema = adviceSchema();
  EXPECT_EQ(schema["type"], "object");
  EXPECT_EQ(schema["additionalProperties"], false);
  EXPECT_EQ(schema["required"], Json::array({"headline", "steps", "tips", "skips", "answer"}));
  EXPECT_EQ(schema["properties"]["headline"], Json({{"type", "string"}}));
  EXPECT_EQ(schema["properties"]["answer"], Json({{"type", "string"}}));

  const Json& step = schema["properties"]["steps"]["items"];
  EXPECT_EQ(schema["properties"]["steps"]["type"], "array");
  EXPECT_EQ(step["required"], Json::array({"kind", "text", "detail", "questIDs"}));
  EXPECT_EQ(step["additionalProperties"], false);
  EXPECT_EQ(step["properties"]["kind"]["enum"],
            Json::array({"pickup", "objective", "turnin", "travel", "train", "vendor", "farm", "other"}));
  EXPECT_EQ(step["properties"]["questIDs"], Json({{"type", "array"}, {"items", {{"type", "integer"}}}}));

  const Json& tip = schema["properties"]["tips"]["items"];
  EXPECT_EQ(tip["required"], Json::array({"kind", "text"}));
  EXPECT_EQ(tip["properties"]["kind"]["enum"],
            Json::array({"route", "gear", "farm", "safety", "general"}));
  EXPECT_EQ(tip["additionalProperties"], false);

  const Json& skip = schema["properties"]["skips"]["items"];
  EXPECT_EQ(skip["required"], Json::array({"questID", "title", "reason"}));
  EXPECT_EQ(skip["properties"]["questID"]["type"], "integer");
  EXPECT_EQ(skip["additionalProperties"], false);

  // No length or count limits: the structured-output subset refuses them.
  const std::string text = schema.dump();
  for (const char* limit : {"maxItems", "minItems", "maxLength", "minimum", "maximum"}) {
    EXPECT_EQ(text.find(limit), std::string::npos) << limit;
  }
}

TEST(AdviseMessageTest, CarriesTheStateAndTheQuestion) {
  contract::Snapshot snapshot;
  snapshot.character.name = "Thrall";
  const std::string state = StateText(snapshot);
  EXPECT_EQ(adviseMessage(snapshot), std::string("Game snapshot:\n") + state);

  snapshot.question = "Is \"Ragefire\" worth it?\nOr\\not";
  EXPECT_EQ(adviseMessage(snapshot),
            std::string("Game snapshot:\n") + state +
                "\n\nThe player asked in game: \"Is \\\"Ragefire\\\" worth it?\\nOr\\\\not\"");
}

TEST(CoachPromptTest, StatesEveryRuleWithItsKeysAndNumbers) {
  const std::string& prompt = AdviceSystemPrompt();
  EXPECT_TRUE(prompt.starts_with(
      "You are Wayloom's leveling and gold coach for World of Warcraft Forever, a Classic-era "
      "(levels 1-60) progression realm that runs on the modern game client."));
  for (const char* must : {
           "auctionHouse", "7-day median low", "\"trend\"", "\"vendor\"", "\"why\"", "\"seen\"",
           "character.faction", "mail at level 40", "plate at level 40", "\"dungeon\"",
           "character.inGroup", "by 3 or more", "korvelPlan.xpPerHour",
           "korvelPlan.sessionXPPerHour", "character.talents", "\"picks\"", "\"next\"", "\"gear\" tip",
           "kills.session", "under about 20 kills", "kills.secondsPerKill",
           "3600 / secondsPerKill x avgXP", "3600 / secondsPerKill x valuePerCorpse",
           "more than 3 levels above", "characterStats", "questRewards", "0.8.1", "sinceLastSave",
           "sinceLastSave.questsTurnedIn", "Craftsman's Writ", "\"15g 4s 20c\"",
           "1g = 100s, 1s = 100c", "bags.free", "botting", "\"probably\"", "questIDs",
       }) {
    EXPECT_THAT(prompt, HasSubstr(must));
  }
  for (const char* must : {"plan JSON only", "up to 6 ordered steps", "30-60 minutes",
                           "under 90 characters", "under 120 characters", "up to 3 short tips",
                           "under 60 characters", "at most 4 sentences", "no markdown, no emoji"}) {
    EXPECT_THAT(std::string(kAdviceSection), HasSubstr(must));
  }
}

TEST(ParseAdviceTest, ReadsOnlyAWholeJSONObject) {
  const std::string good = R"({"headline":"Go","steps":[{"kind":"turnin","text":"Turn in","detail":"",
      "questIDs":[870]}],"tips":[{"kind":"gear","text":"Equip"}],"skips":[{"questID":871,
      "title":"T","reason":"far"}],"answer":"Yes"})";
  auto reply = ParseAdvice(good);
  ASSERT_TRUE(reply.ok()) << reply.error().Detail();
  EXPECT_EQ(reply->headline, "Go");
  ASSERT_EQ(reply->steps.size(), 1u);
  EXPECT_EQ(reply->steps[0].questIDs, std::vector<json::Int>{870});
  EXPECT_EQ(reply->tips[0].kind, "gear");
  EXPECT_EQ(reply->skips[0].questID, 871);
  EXPECT_EQ(reply->answer, "Yes");

  for (const std::string& bad : {
           std::string("Here is your plan: ") + good,
           good + " Hope this helps!",
           std::string("```json\n") + good + "\n```",
           good.substr(0, good.size() / 2),
           std::string(""),
           std::string("null"),
           std::string("[]"),
           std::string(R"({"headline":5})"),
           std::string(R"({"steps":[{"questIDs":[1.5]}]})"),
       }) {
    auto failed = ParseAdvice(bad);
    ASSERT_FALSE(failed.ok()) << bad;
    EXPECT_TRUE(failed.error().IsUser());
    EXPECT_EQ(failed.error().Text(), kIncomplete);
  }
}

TEST(InboxFromAdviceTest, AnswersOnlyAskedQuestions) {
  AdviceReply reply;
  reply.headline = "Head";
  reply.steps.push_back(contract::Step{"travel", "Fly", "", {}});
  reply.answer = "An answer";
  contract::Snapshot snapshot;

  contract::Inbox unasked = InboxFromAdvice(reply, snapshot);
  EXPECT_EQ(unasked.headline, "Head");
  EXPECT_EQ(unasked.steps.size(), 1u);
  EXPECT_FALSE(unasked.answer.has_value());
  EXPECT_TRUE(unasked.character.empty());
  EXPECT_TRUE(unasked.status.empty());

  snapshot.question = "Why?";
  contract::Inbox asked = InboxFromAdvice(reply, snapshot);
  ASSERT_TRUE(asked.answer.has_value());
  EXPECT_EQ(asked.answer->question, "Why?");
  EXPECT_EQ(asked.answer->text, "An answer");

  reply.answer.clear();
  EXPECT_FALSE(InboxFromAdvice(reply, snapshot).answer.has_value());
}

}  // namespace
}  // namespace kv::advisor
