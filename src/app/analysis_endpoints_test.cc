// The check-up, upgrade paths and session review endpoints over a real
// socket: a character the engine watches, a provider talking to a fake
// Anthropic or OpenAI-style API.
#include <thread>

#include <gmock/gmock.h>

#include "advisor/claude.h"
#include "advisor/compat.h"
#include "app/app_server_test_fixture.h"
#include "support/fake_anthropic.h"
#include "support/fake_openai.h"
#include "support/raw_socket.h"
#include "support/saved_variables.h"
#include "support/scoped_env.h"

namespace kv::app {
namespace {

using json::Json;
using testing::FakeAnthropic;
using testing::FakeOpenAI;
using testing::Scripted;

constexpr char kThrall[] = R"({"key":"Thrall-Whitemane"})";

class AnalysisEndpointsTest : public AppServerTest {
 protected:
  void SetUp() override {
    AppServerTest::SetUp();
    // A save from 20 minutes ago starts the session.
    dir_.Write(kThrallSave, testing::SavedVariablesText(testing::SampleSync(3, 0, "load", NowSeconds() - 1200)));
    // Claude, or OpenAI when the settings choose it, each at its fake.
    ASSERT_NO_FATAL_FAILURE(RunApp([this](const std::string& key, const config::Settings& settings)
                                       -> Result<std::shared_ptr<advisor::Provider>> {
      if (settings.aiProvider == "openai") {
        return std::shared_ptr<advisor::Provider>(
            advisor::NewCompat(advisor::OpenAIVendor(), key, settings.openaiModel, "low", openai_.url("/v1")));
      }
      advisor::AnthropicOptions options;
      options.base_url = anthropic_.url();
      options.max_retries = 0;
      return std::shared_ptr<advisor::Provider>(advisor::NewClaude(key, settings.model, "low", options));
    }));
  }

  bool Logged(const std::string& line) {
    for (const auto& entry : app_->state(port_).log) {
      if (entry.text == line) return true;
    }
    return false;
  }

  testing::ScopedEnv anthropic_key_{"ANTHROPIC_API_KEY", "sk-ant-api03-test"};
  testing::ScopedEnv openai_key_{"OPENAI_API_KEY", "sk-proj-test"};
  FakeAnthropic anthropic_;
  FakeOpenAI openai_;
};

TEST_F(AnalysisEndpointsTest, AnswersWithTheCleanedRecordAndLogsIt) {
  const struct {
    std::string path;
    std::string answer;  // the model's
    Json want;
    std::string log;
  } cases[] = {
      {"/api/review",
       R"({"summary":"Train.","findings":[{"area":"mount","impact":"high","finding":"<b>Rank 3</b>",)"
       R"("action":"Visit the trainer"},{"area":"gear","impact":"low","finding":"","action":"x"}]})",
       Json::parse(R"({"summary":"Train.","findings":[{"area":"","impact":"high","finding":"<b>Rank 3</b>",)"
                   R"("action":"Visit the trainer"}]})"),
       "Character check-up ready for Thrall-Whitemane"},
      {"/api/upgrades",
       R"({"summary":"Cloak first.","slots":[{"slot":20,"why":"","options":[{"item":"Helm","source":"quest",)"
       R"("where":"","level":20,"note":""}]},{"slot":15,"why":"Grey","options":[{"item":"Kodo Cloak?",)"
       R"("source":"quest","where":"","level":20,"note":""},{"item":"Wolf Cloak","source":"drop","where":"Barrens",)"
       R"("level":95,"note":""}]}]})",
       Json::parse(R"({"summary":"Cloak first.","slots":[{"slot":15,"why":"Grey","options":[{"item":"Wolf Cloak",)"
                   R"("source":"drop","where":"Barrens","level":0,"note":""}]}]})"),
       "Upgrade paths ready for Thrall-Whitemane"},
  };
  for (const auto& c : cases) {
    anthropic_.Enqueue(Scripted{200, FakeAnthropic::Message(c.answer)});
    const http::Response res = Post(c.path, kThrall);
    ASSERT_EQ(res.status, 200) << c.path << ": " << res.body;
    EXPECT_EQ(Json::parse(res.body), c.want) << c.path;
    EXPECT_TRUE(Logged(c.log)) << c.path;
  }
}

TEST_F(AnalysisEndpointsTest, FailuresAreSentences) {
  const struct {
    std::string path;
    std::string body;
    std::optional<Scripted> vendor;  // none: the vendor is never asked
    int status;
    std::string error;
  } cases[] = {
      {"/api/review", "{", std::nullopt, 400, ""},
      {"/api/review", R"({"key":"Nobody-Nowhere"})", std::nullopt, 400, "sync from the game first so I know your character"},
      {"/api/upgrades", R"({"key":"Nobody-Nowhere"})", std::nullopt, 400, "sync from the game first so I know your gear"},
      {"/api/review", kThrall, FakeAnthropic::Error(401, "invalid x-api-key"), 502,
       "Your Anthropic API key was rejected. Check it in Wayloom Companion."},
      {"/api/upgrades", kThrall, Scripted{200, FakeAnthropic::Message("Sure! {\"summary\":\"\"}")}, 502,
       "The AI's answer was incomplete. Try again."},
      {"/api/review", kThrall, Scripted{200, FakeAnthropic::Message("", "refusal")}, 502,
       "The AI declined this request. Rephrase the question and try again."},
  };
  for (const auto& c : cases) {
    const size_t before = anthropic_.RequestCount();
    if (c.vendor) anthropic_.Enqueue(*c.vendor);
    const http::Response res = Post(c.path, c.body);
    EXPECT_EQ(res.status, c.status) << c.path << " " << c.body;
    EXPECT_EQ(anthropic_.RequestCount(), before + (c.vendor ? 1 : 0)) << c.path << " " << c.body;
    const auto answer = json::Parse(res.body);
    ASSERT_TRUE(answer.ok()) << res.body;
    if (c.error.empty()) {
      EXPECT_TRUE((*answer)["error"].is_string()) << res.body;
    } else {
      EXPECT_EQ((*answer)["error"], c.error) << c.path;
    }
  }
  // Without a key nothing is asked.
  testing::ScopedEnv no_key("ANTHROPIC_API_KEY", nullptr);
  const http::Response res = Post("/api/upgrades", kThrall);
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(json::Parse(res.body).value()["error"],
            "add your Claude (Anthropic) API key in Wayloom Companion's Settings");
}

TEST_F(AnalysisEndpointsTest, ReviewsTheSessionWithItsMoneyAsGameText) {
  // A level later, with more money: a session worth reviewing.
  Json sync = testing::SampleSync(4, 0, "reload", NowSeconds(), 21);
  sync["character"]["money"] = 157556;
  dir_.Write(kThrallSave, testing::SavedVariablesText(sync));
  for (int i = 0; i < 100 && !app_->Engine->Session("Thrall-Whitemane").second.Enough(); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(app_->Engine->Session("Thrall-Whitemane").second.Enough());

  anthropic_.Enqueue(Scripted{200, FakeAnthropic::Message(
                                       R"({"grade":"E","headline":"A level in 20m.","wins":["1 level"],"timeLost":[],)"
                                       R"("nextTime":[],"shareLine":"Up a level."})")});
  const http::Response res = Post("/api/session-review", kThrall);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json answer = Json::parse(res.body);
  EXPECT_EQ(answer["report"]["grade"], "C");
  EXPECT_EQ(answer["report"]["headline"], "A level in 20m.");
  EXPECT_EQ(answer["session"]["endLevel"], 21);
  EXPECT_TRUE(Logged("Session review ready for Thrall-Whitemane"));

  const std::string user = anthropic_.LastRequest().Json()["messages"][0]["content"][0]["text"];
  EXPECT_THAT(user, ::testing::StartsWith("Session:\n{"));
  EXPECT_THAT(user, ::testing::HasSubstr(R"("moneyGained":"3g 41s")"));
  EXPECT_THAT(user, ::testing::HasSubstr("\n\nGame snapshot at the end of the session:\n"));
}

// A page that closes its check-up request ends the vendor call at once, on
// either protocol, and the worker that ran it is free again.
TEST_F(AnalysisEndpointsTest, APageThatGoesAwayEndsTheVendorCall) {
  // One worker: a next request is answered only after the first one's
  // handler has returned.
  StopServer();
  StartServer([this](int port) { return app_->Handler(port); }, {.workers = 1});
  constexpr char kReview[] = R"({"summary":"Train.","findings":[]})";
  const struct {
    std::string provider;  // as the settings name it
    testing::ScriptedServer& vendor;
    Scripted review;  // the vendor's check-up answer
  } cases[] = {
      {"anthropic", anthropic_, Scripted{200, FakeAnthropic::Message(kReview)}},
      {"openai", openai_, Scripted{200, FakeOpenAI::Completion(kReview)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    ASSERT_TRUE(store_->Update([&](config::Settings& s) { s.aiProvider = c.provider; }).ok());
    Scripted held = c.review;
    held.hold_before = 0;
    c.vendor.Enqueue(held);
    {
      testing::RawSocket page(port_);
      ASSERT_TRUE(page.Send(PostText("/api/review", kThrall)));
      ASSERT_TRUE(c.vendor.WaitForHold(10s));
    }
    // The vendor sees its connection close while it still holds the answer.
    if (!c.vendor.WaitForHangUps(1, 10s)) {
      ADD_FAILURE() << "the vendor call outlived the page";
      c.vendor.Release();  // lets the worker go for the rest of the test
    }
    // The one worker is free for the next check-up.
    c.vendor.Enqueue(c.review);
    const http::Response res = Post("/api/review", kThrall);
    ASSERT_EQ(res.status, 200) << res.body;
    EXPECT_EQ(Json::parse(res.body)["summary"], "Train.");
  }
}

}  // namespace
}  // namespace kv::app
