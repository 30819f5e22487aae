#include "endgame/plan.h"

#include <gtest/gtest.h>

#include "advisor/claude.h"
#include "advisor/compat.h"
#include "support/fake_anthropic.h"
#include "support/fake_openai.h"

namespace kv::endgame {
namespace {

using json::Json;

contract::Snapshot Sample() {
  contract::Snapshot s;
  s.character.name = "Thrall";
  s.character.level = 60;
  s.character.money = 1234567;
  return s;
}

const std::string kFacts = R"({"goal":{"goldLeft":412.3,"targetGold":1000}})";

std::string Reply(std::string grade, std::string share) {
  return Json{{"headline", "412g to go."},
              {"grade", grade},
              {"steps", Json::array({{{"title", "Farm Winterspring"}, {"detail", "Frostsabers."}},
                                     {{"title", ""}, {"detail", "dropped"}}})},
              {"watch", Json::array({"", "Stale prices", "b", "c", "d"})},
              {"shareLine", share}}
      .dump();
}

class ClaudePlanTest : public ::testing::Test {
 protected:
  std::shared_ptr<advisor::Claude> claude() {
    advisor::AnthropicOptions options;
    options.base_url = fake_.url();
    options.max_retries = 0;
    return advisor::NewClaude("sk-ant-api03-test", "claude-sonnet-5-5", "low", options);
  }
  testing::FakeAnthropic fake_;
};

TEST_F(ClaudePlanTest, RequestCarriesPromptSchemaAndMoneyAsGameText) {
  fake_.Enqueue({200, testing::FakeAnthropic::Message(Reply("B", "Share me"))});
  auto report = PlanEndgame(Context::Background(), *claude(), "gold", Sample(), kFacts);
  ASSERT_TRUE(report) << report.error().Text();
  const Json body = fake_.LastRequest().Json();
  const std::string system = body["system"][0]["text"];
  EXPECT_NE(system.find("You are Wayloom's max-level coach for WoW Forever"), std::string::npos);
  EXPECT_NE(system.find("Feature: Gold goal\n"), std::string::npos);
  EXPECT_EQ(system.find("Feature: Gear Journey"), std::string::npos);
  EXPECT_EQ(body["output_config"]["format"]["schema"], endgameSchema());
  const std::string user = body["messages"][0]["content"][0]["text"];
  EXPECT_TRUE(user.starts_with(R"(Facts:
{"goal":{"goldLeft":"412g 30s","targetGold":"1,000g"}}

Game snapshot:
)")) << user;
  EXPECT_NE(user.find(R"("money":"123g 45s 67c")"), std::string::npos);
  // A gold plan has neither grade nor share line; steps without a title and
  // empty watch entries are dropped, at most three entries kept.
  EXPECT_EQ(report->grade, "");
  EXPECT_EQ(report->shareLine, "");
  ASSERT_EQ(report->steps.size(), 1u);
  EXPECT_EQ(report->watch, (std::vector<std::string>{"Stale prices", "b", "c"}));
}

TEST_F(ClaudePlanTest, RepliesThatCannotBeUsed) {
  struct Case {
    const char* name;
    std::string body;
    std::string want;
  };
  const Case cases[] = {
      {"prose around the JSON", testing::FakeAnthropic::Message("Here you go: " + Reply("A", "")),
       "The AI's answer was incomplete. Try again."},
      {"a number where text is due",
       testing::FakeAnthropic::Message(R"({"headline":3,"grade":"","steps":[],"watch":[],"shareLine":""})"),
       "The AI's answer was incomplete. Try again."},
      {"cut off", testing::FakeAnthropic::Message(Reply("A", ""), "max_tokens"), "The AI's answer was cut off. Try again."},
  };
  for (const auto& c : cases) {
    fake_.Enqueue({200, c.body});
    auto report = PlanEndgame(Context::Background(), *claude(), "recap", Sample(), kFacts);
    ASSERT_FALSE(report) << c.name;
    const Error* user = report.error().FindUser();
    ASSERT_NE(user, nullptr) << c.name;
    EXPECT_EQ(user->Text(), c.want) << c.name;
  }
}

TEST(CompatPlanTest, SchemaNameAndGradesPerFeature) {
  testing::FakeOpenAI fake;
  auto compat = advisor::NewCompat(advisor::OpenAIVendor(), "sk-proj-test", "gpt-5-mini", "low", fake.url("/v1/"));
  struct Case {
    const char* feature;
    std::string grade;
    std::string want_grade;
    std::string want_share;
  };
  const Case cases[] = {
      {"debrief", "B", "B", ""},
      {"recap", "A", "A", "Share me"},
      {"recap", "E", "", "Share me"},   // not a grade
      {"recap", "a", "", "Share me"},
      {"gold", "A", "", ""},
  };
  for (const auto& c : cases) {
    fake.Enqueue({200, testing::FakeOpenAI::Completion(Reply(c.grade, "Share me"))});
    auto report = PlanEndgame(Context::Background(), *compat, c.feature, Sample(), kFacts);
    ASSERT_TRUE(report) << report.error().Text();
    EXPECT_EQ(report->grade, c.want_grade) << c.feature << " " << c.grade;
    EXPECT_EQ(report->shareLine, c.want_share) << c.feature;
    const Json body = fake.LastRequest().Json();
    EXPECT_EQ(body["response_format"]["json_schema"]["name"], std::string("endgame_") + c.feature);
    EXPECT_EQ(body["response_format"]["json_schema"]["strict"], true);
  }
}

TEST(EndgamePromptTest, LongListsAreCutAndSaidSo) {
  contract::Snapshot s = Sample();
  s.kills.emplace();
  s.kills->mobs.resize(500);
  s.auction.emplace();
  s.auction->items.resize(900);
  const std::string text = endgamePrompt(s, "{}");
  EXPECT_NE(text.find("The snapshot lists the first 40 of 500 mobs killed."), std::string::npos);
  EXPECT_NE(text.find("The snapshot lists the first 60 of 900 Auction House prices."), std::string::npos);
  EXPECT_EQ(endgamePrompt(Sample(), "{}").find("The snapshot lists"), std::string::npos);
}

TEST(CleanTest, TextsAreCutToTheirBytes) {
  EndgameReport report;
  report.headline = std::string(300, 'h');
  report.shareLine = std::string(300, 's');
  report.steps.assign(9, PlanItem{std::string(200, 't'), std::string(400, 'd')});
  const EndgameReport cleaned = Clean(report, "recap");
  EXPECT_EQ(cleaned.headline.size(), 200u);
  EXPECT_EQ(cleaned.shareLine.size(), 140u);
  ASSERT_EQ(cleaned.steps.size(), 6u);
  EXPECT_EQ(cleaned.steps[0].title.size(), 120u);
  EXPECT_EQ(cleaned.steps[0].detail.size(), 260u);
}

}  // namespace
}  // namespace kv::endgame
