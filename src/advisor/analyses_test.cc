// The check-up, session review and upgrade paths against fakes of both
// protocols: what each call sends, and how each reads a bad answer.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "advisor/checkup.h"
#include "advisor/claude.h"
#include "advisor/compat.h"
#include "advisor/session_review.h"
#include "advisor/upgrade_paths.h"
#include "support/fake_anthropic.h"
#include "support/fake_openai.h"

namespace kv::advisor {
namespace {

using json::Json;
using testing::FakeAnthropic;
using testing::FakeOpenAI;
using testing::Scripted;

constexpr char kSessionJSON[] = R"({"minutes":75,"xpGained":21000,"moneyGained":34100})";

constexpr char kReview[] =
    R"({"summary":"Train first.","findings":[{"area":"skills","impact":"high",)"
    R"("finding":"Rank 3 spells untrained","action":"Visit your trainer in Orgrimmar"}]})";
constexpr char kSession[] =
    R"({"grade":"B","headline":"1.2 levels in 75m.","wins":["12 quests"],"timeLost":[],)"
    R"("nextTime":[{"action":"Batch turn-ins","why":"Less travel"}],"shareLine":"Up 1.2 levels."})";
constexpr char kUpgrades[] =
    R"({"summary":"Chase the Kodo cloak.","slots":[{"slot":15,"why":"Grey cloak",)"
    R"x("options":[{"item":"Kodo Cloak","source":"quest","where":"Kodo Roundup - Warug, Barrens (45, 59)",)x"
    R"("level":18,"note":""}]}]})";

enum class Analysis { kCheckup, kSession, kUpgrades };
constexpr Analysis kAnalyses[] = {Analysis::kCheckup, Analysis::kSession, Analysis::kUpgrades};

contract::Snapshot TestSnapshot() {
  contract::Snapshot snapshot;
  snapshot.character.key = "Thrall-Whitemane";
  snapshot.character.name = "Thrall";
  snapshot.character.level = 20;
  snapshot.character.money = 123456;
  return snapshot;
}

// What a call of `analysis` must send, and a good answer to it.
struct Expected {
  std::string system;
  std::string user;
  std::string schema_name;
  Json schema;
  std::string answer;
};
Expected ExpectedOf(Analysis analysis, const contract::Snapshot& snapshot) {
  switch (analysis) {
    case Analysis::kCheckup:
      return {CheckupSystemPrompt(), CheckupMessage(snapshot), "review", reviewSchema(), kReview};
    case Analysis::kSession:
      return {SessionSystemPrompt(), SessionMessage(snapshot, kSessionJSON), "session_review",
              sessionReviewSchema(), kSession};
    case Analysis::kUpgrades:
      return {UpgradesSystemPrompt(), UpgradesMessage(snapshot), "upgrades", upgradesSchema(), kUpgrades};
  }
  return {};
}

// Runs `analysis` on `provider`; the error, or the record as JSON.
Result<Json> RunAnalysis(const Provider& provider, Analysis analysis, const contract::Snapshot& snapshot) {
  const Context ctx = Context::Background();
  auto as_json = [](const auto& result) -> Result<Json> {
    if (!result) return result.error();
    return *json::Parse(json::Encode(*result));
  };
  switch (analysis) {
    case Analysis::kCheckup:
      return as_json(dynamic_cast<const Reviewer&>(provider).Review(ctx, snapshot));
    case Analysis::kSession:
      return as_json(dynamic_cast<const SessionReviewer&>(provider).ReviewSession(ctx, snapshot, kSessionJSON));
    case Analysis::kUpgrades:
      return as_json(dynamic_cast<const UpgradePlanner&>(provider).UpgradePaths(ctx, snapshot));
  }
  return Error("unknown analysis");
}

AnthropicOptions Quick(std::string base_url) {
  AnthropicOptions options;
  options.base_url = std::move(base_url);
  options.initial_backoff = std::chrono::milliseconds(1);
  options.max_backoff = std::chrono::milliseconds(4);
  return options;
}

class AnalysesTest : public ::testing::Test {
 protected:
  // Every provider kind by name, each against its protocol's fake.
  std::shared_ptr<Provider> Make(const std::string& kind) {
    if (kind == "claude") return NewClaude("sk-ant-api03-test", "claude-sonnet-5-5", "low", Quick(anthropic_.url()));
    if (kind == "coach claude") {
      return NewHosted(anthropic_.url("/ai/"), "account-token", "claude-haiku-5-5", "medium", Quick(""));
    }
    if (kind == "openai") return NewCompat(OpenAIVendor(), "sk-test", "gpt-5-mini", "low", openai_.url("/v1"));
    if (kind == "mistral") {
      return NewCompat(MistralVendor(), "mistral-test", "mistral-medium-latest", "low", openai_.url("/v1"));
    }
    return NewCompat(HostedVendor(openai_.url("/ai/openai/v1")), "account-token", "gpt-5-mini", "high");
  }
  static bool Anthropic(const std::string& kind) { return kind.ends_with("claude"); }
  void Answer(const std::string& kind, Scripted anthropic_reply, Scripted openai_reply) {
    if (Anthropic(kind)) {
      anthropic_.Enqueue(std::move(anthropic_reply));
    } else {
      openai_.Enqueue(std::move(openai_reply));
    }
  }

  FakeAnthropic anthropic_;
  FakeOpenAI openai_;
};

const std::string kKinds[] = {"claude", "coach claude", "openai", "mistral", "coach openai"};

TEST_F(AnalysesTest, EachCallSendsItsPromptTextAndSchema) {
  const contract::Snapshot snapshot = TestSnapshot();
  for (const std::string& kind : kKinds) {
    for (Analysis analysis : kAnalyses) {
      const Expected want = ExpectedOf(analysis, snapshot);
      Answer(kind, Scripted{200, FakeAnthropic::Message(want.answer)},
             Scripted{200, FakeOpenAI::Completion(want.answer)});
      auto record = RunAnalysis(*Make(kind), analysis, snapshot);
      const std::string name = kind + " " + want.schema_name;
      ASSERT_TRUE(record.ok()) << name << ": " << record.error().Detail();
      EXPECT_EQ(*record, *json::Parse(want.answer)) << name;

      const Json body = (Anthropic(kind) ? anthropic_.LastRequest() : openai_.LastRequest()).Json();
      if (Anthropic(kind)) {
        EXPECT_EQ(body["system"], Json::array({{{"type", "text"}, {"text", want.system}}})) << name;
        EXPECT_EQ(body["messages"][0]["content"][0]["text"], want.user) << name;
        EXPECT_EQ(body["output_config"]["format"], Json({{"type", "json_schema"}, {"schema", want.schema}}))
            << name;
        EXPECT_EQ(body["max_tokens"], 16000) << name;
      } else {
        EXPECT_EQ(body["messages"], Json::array({{{"role", "system"}, {"content", want.system}},
                                                 {{"role", "user"}, {"content", want.user}}}))
            << name;
        EXPECT_EQ(body["response_format"],
                  Json({{"type", "json_schema"},
                        {"json_schema", {{"name", want.schema_name}, {"schema", want.schema}, {"strict", true}}}}))
            << name;
      }
    }
  }
}

TEST_F(AnalysesTest, BadAnswersFailWithTheirSentence) {
  struct Case {
    std::string name;
    Analysis analysis;
    std::string text;  // the answer's text; the stop reason says the rest
    std::string stop;  // "end_turn", "max_tokens" or "refusal"
    std::string want;
  };
  const Case cases[] = {
      {"wrapped in prose", Analysis::kCheckup, std::string("Here you go: ") + kReview, "end_turn",
       std::string(kIncomplete)},
      {"a float slot", Analysis::kUpgrades, R"({"summary":"","slots":[{"slot":15.5,"why":"","options":[]}]})",
       "end_turn", std::string(kIncomplete)},
      {"a string level", Analysis::kUpgrades,
       R"({"summary":"","slots":[{"slot":15,"why":"","options":[{"item":"Cloak","source":"quest","where":"",)"
       R"("level":"18","note":""}]}]})",
       "end_turn", std::string(kIncomplete)},
      {"a list where a text is due", Analysis::kSession, R"({"grade":["A"]})", "end_turn", std::string(kIncomplete)},
      {"an array, not an object", Analysis::kCheckup, "[]", "end_turn", std::string(kIncomplete)},
      {"cut off", Analysis::kSession, std::string(kSession).substr(0, 40), "max_tokens", std::string(kCutOff)},
      {"declined", Analysis::kUpgrades, "", "refusal", std::string(kDeclined)},
  };
  for (const std::string& kind : {std::string("claude"), std::string("mistral")}) {
    for (const Case& c : cases) {
      const std::string finish = c.stop == "max_tokens" ? "length" : "stop";
      const Json refusal = c.stop == "refusal" ? Json("I can't help with that.") : Json(nullptr);
      Answer(kind, Scripted{200, FakeAnthropic::Message(c.text, c.stop)},
             Scripted{200, FakeOpenAI::Completion(c.text, finish, refusal)});
      auto record = RunAnalysis(*Make(kind), c.analysis, TestSnapshot());
      ASSERT_FALSE(record.ok()) << kind << " " << c.name;
      EXPECT_TRUE(record.error().IsUser()) << kind << " " << c.name;
      EXPECT_EQ(record.error().Text(), c.want) << kind << " " << c.name;
    }
  }
}

TEST_F(AnalysesTest, VendorFailuresAreMapped) {
  anthropic_.Enqueue(FakeAnthropic::Error(401, "invalid x-api-key"));
  auto claude = RunAnalysis(*Make("claude"), Analysis::kCheckup, TestSnapshot());
  ASSERT_FALSE(claude.ok());
  EXPECT_EQ(claude.error().Text(), "Your Anthropic API key was rejected. Check it in Wayloom Companion.");

  openai_.Enqueue(FakeOpenAI::Error(403, "Your monthly allowance is used up.", "allowance"));
  auto coach = RunAnalysis(*Make("coach openai"), Analysis::kUpgrades, TestSnapshot());
  ASSERT_FALSE(coach.ok());
  EXPECT_EQ(coach.error().Text(), "Your monthly allowance is used up.");
}

}  // namespace
}  // namespace kv::advisor
