// The Level 60 tab's endpoints over a real socket: a watched game folder
// with one level-60 character, the fake Anthropic API for plans and the fake
// account service for recap e-mails.
#include <sys/stat.h>

#include <thread>

#include "app/app_server_test_fixture.h"
#include "base/atomic_file.h"
#include "endgame/recap.h"
#include "support/fake_account.h"
#include "support/fake_anthropic.h"
#include "support/saved_variables.h"
#include "support/scoped_env.h"

namespace kv::app {
namespace {

using json::Json;

constexpr char kThrall[] = R"({"key":"Thrall-Whitemane"})";

class EndgameEndpointsTest : public AppServerTest {
 protected:
  void SetUp() override {
    Json sync = testing::SampleSync(3, 0, "load", NowSeconds(), 60);
    sync["character"]["money"] = 2500000;
    dir_.Write(kThrallSave, testing::SavedVariablesText(sync));
    AppServerTest::SetUp();
    ASSERT_TRUE(store_->Update([](config::Settings& s) { s.autoAdvice = false; }).ok());
    RunApp(advisor::ClaudeFactory);
  }

  Json Answer(const http::Response& res) {
    auto parsed = json::Parse(res.body);
    EXPECT_TRUE(parsed.ok()) << res.body;
    return parsed.ok() ? *parsed : Json();
  }

  testing::FakeAnthropic anthropic_;
  testing::ScopedEnv anthropic_url_{"ANTHROPIC_BASE_URL", anthropic_.url().c_str()};
  testing::ScopedEnv key_{"ANTHROPIC_API_KEY", "sk-ant-api03-endgame-test"};
};

TEST_F(EndgameEndpointsTest, CardsInOrderWithTheirFacts) {
  auto res = Post("/api/endgame", kThrall);
  ASSERT_EQ(res.status, 200) << res.body;
  const Json answer = Answer(res);
  std::vector<std::string> ids;
  for (const auto& card : answer["features"]) ids.push_back(card["feature"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"gold", "gear", "recap", "debrief", "raid", "alts", "craft", "pvp"}));
  const Json& gold = answer["features"][0];
  EXPECT_EQ(gold["title"], "Gold goal");
  EXPECT_EQ(gold["action"], "Plan tonight");
  EXPECT_EQ(gold["facts"]["ready"], false);
  EXPECT_EQ(gold["facts"]["data"]["character"]["gold"], 250);
  // The save has no endgame record.
  EXPECT_EQ(answer["features"][1]["facts"]["missing"],
            "Update the Wayloom addon (0.9.0 or newer) and /reload so it can track level 60 play.");
  EXPECT_TRUE(answer["goal"].is_null());
}

TEST_F(EndgameEndpointsTest, RefusedRequests) {
  const struct {
    std::string path, body, error;
  } cases[] = {
      {"/api/endgame", "{", ""},
      {"/api/endgame", R"({"key":"Nobody-Nowhere"})", "sync from the game first so I know your character"},
      {"/api/endgame/plan", R"({"key":"Thrall-Whitemane","feature":"fishing"})", "unknown feature"},
      {"/api/endgame/plan", R"({"key":"Thrall-Whitemane","feature":"gold"})",
       "Set a gold goal first (for example 1,000g for an epic mount)."},
      {"/api/endgame/plan", R"({"key":"Nobody-Nowhere","feature":"alts"})",
       "Sync from the game first so Wayloom knows your character."},
      {"/api/endgame/goal", R"({"key":"Nobody-Nowhere","gold":5})", "sync from the game first so I know your character"},
      {"/api/endgame/recap-email", kThrall, "write this week's recap first"},
  };
  for (const auto& c : cases) {
    auto res = Post(c.path, c.body);
    EXPECT_EQ(res.status, 400) << c.path << " " << c.body;
    const Json answer = Answer(res);
    if (c.error.empty()) {
      EXPECT_TRUE(answer["error"].is_string()) << res.body;
    } else {
      EXPECT_EQ(answer["error"], c.error) << c.path << " " << c.body;
    }
  }
  EXPECT_EQ(anthropic_.RequestCount(), 0u);
}

TEST_F(EndgameEndpointsTest, GoalBodies) {
  const std::string label10k(10240, 'x');
  const struct {
    std::string body;
    int status;
    Json goal;  // what the answer's goal holds, for accepted ones
  } cases[] = {
      {R"({"key":"Thrall-Whitemane","gold":-1})", 400, nullptr},
      {R"({"key":"Thrall-Whitemane","gold":1000001})", 400, nullptr},
      {R"({"key":"Thrall-Whitemane","gold":1e400})", 400, nullptr},
      {R"({"key":"Thrall-Whitemane","gold":"100"})", 400, nullptr},
      {R"({"key":"Thrall-Whitemane","gold":null})", 400, nullptr},
      {R"({"key":"Thrall-Whitemane"})", 400, nullptr},
      {R"({"key":"Thrall-Whitemane","gold":0.00001})", 400, nullptr},
      {R"({"key":"Thrall-Whitemane","gold":0.5,"label":"  "})", 200, {{"label", "Gold goal"}, {"target", 5000}}},
      {R"({"key":"Thrall-Whitemane","gold":1000,"label":")" + label10k + R"("})", 200,
       {{"label", std::string(57, 'x') + "..."}, {"target", 10000000}}},
  };
  for (const auto& c : cases) {
    auto res = Post("/api/endgame/goal", c.body);
    EXPECT_EQ(res.status, c.status) << c.body.substr(0, 60) << " " << res.body.substr(0, 120);
    const Json answer = Answer(res);
    if (c.status != 200) {
      if (c.body.find("\"100\"") == std::string::npos && c.body.find("1e400") == std::string::npos) {
        EXPECT_EQ(answer["error"], "pick a goal between 1 and 1,000,000 gold") << c.body;
      }
      continue;
    }
    EXPECT_EQ(answer["goal"]["label"], c.goal["label"]);
    EXPECT_EQ(answer["goal"]["target"], c.goal["target"]);
    EXPECT_EQ(answer["goal"]["startMoney"], 2500000);
  }
  // The last goal stands: refused bodies never removed it.
  const std::string path = store_->GoalsPath();
  auto goals = json::Parse(*ReadWholeFile(path));
  ASSERT_TRUE(goals.ok());
  EXPECT_EQ((*goals)["Thrall-Whitemane"]["target"], 10000000);
  struct stat info{};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Answer(Post("/api/endgame", kThrall))["goal"]["target"], 10000000);

  // Zero removes it.
  auto removed = Post("/api/endgame/goal", R"({"key":"Thrall-Whitemane","gold":0})");
  EXPECT_EQ(removed.status, 200);
  EXPECT_EQ(removed.body, "{\"goal\":null}\n");
  EXPECT_FALSE(json::Parse(*ReadWholeFile(path))->contains("Thrall-Whitemane"));
}

TEST_F(EndgameEndpointsTest, GoldPlanWithAGoal) {
  ASSERT_EQ(Post("/api/endgame/goal", R"({"key":"Thrall-Whitemane","gold":1000,"label":"Mount"})").status, 200);
  anthropic_.Enqueue({200, testing::FakeAnthropic::Message(
                               R"({"headline":"750g to go.","grade":"A","steps":[{"title":"<b>Farm</b>","detail":"Elementals."}],"watch":[],"shareLine":"Yay"})")});
  auto res = Post("/api/endgame/plan", R"({"key":"Thrall-Whitemane","feature":"gold"})");
  ASSERT_EQ(res.status, 200) << res.body;
  const Json answer = Answer(res);
  EXPECT_EQ(answer["report"]["headline"], "750g to go.");
  EXPECT_EQ(answer["report"]["grade"], "");
  EXPECT_EQ(answer["report"]["shareLine"], "");
  EXPECT_EQ(answer["report"]["steps"][0]["title"], "<b>Farm</b>");  // the page shows it as text
  EXPECT_EQ(answer["facts"]["data"]["goal"]["goldLeft"], 750);
  const std::string user = anthropic_.LastRequest().Json()["messages"][0]["content"][0]["text"];
  EXPECT_NE(user.find(R"("goldLeft":"750g")"), std::string::npos) << user.substr(0, 300);
  bool logged = false;
  for (const auto& line : app_->state(port_).log) logged |= line.text == "Gold goal plan ready for Thrall-Whitemane";
  EXPECT_TRUE(logged);

  anthropic_.Enqueue(testing::FakeAnthropic::Error(529, "Overloaded"));
  anthropic_.Enqueue(testing::FakeAnthropic::Error(529, "Overloaded"));
  anthropic_.Enqueue(testing::FakeAnthropic::Error(529, "Overloaded"));
  auto failed = Post("/api/endgame/plan", R"({"key":"Thrall-Whitemane","feature":"gold"})");
  EXPECT_EQ(failed.status, 502);
  EXPECT_EQ(Answer(failed)["error"], "The AI service is busy. Sync again in a moment.");
}

TEST_F(EndgameEndpointsTest, RecapEmailNeedsASignInThenSendsThePlansText) {
  testing::FakeAccount account;
  testing::ScopedEnv server("KV_COACH_SERVER", account.url().c_str());
  endgame::EndgameReport recap{"Six runs.", "B", {{"Run Stratholme", "Live side."}}, {}, "6 runs!"};
  app_->Goals->SetRecap("Thrall-Whitemane", recap);

  auto refused = Post("/api/endgame/recap-email", kThrall);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(Answer(refused)["error"], "sign in to your Wayloom account in Settings to e-mail your recap");
  EXPECT_EQ(account.RequestCount(), 0u);

  // As the account sign-in stores it: sealed in the settings.
  ASSERT_TRUE(store_->SetCoachToken("account-token", "thrall@example.com"));
  account.Enqueue(testing::FakeAccount::Sent(false));
  auto answered = Post("/api/endgame/recap-email", kThrall);
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.body, "{\"sent\":false}\n");
  const auto request = account.LastRequest();
  EXPECT_EQ(request.Header("Authorization"), "Bearer account-token");
  EXPECT_EQ(request.Json()["text"], endgame::RecapText("Thrall", recap));

  account.Enqueue(testing::FakeAccount::Error(500, "Mail is down."));
  auto failed = Post("/api/endgame/recap-email", kThrall);
  EXPECT_EQ(failed.status, 502);
  EXPECT_EQ(Answer(failed)["error"], "Mail is down.");
}

}  // namespace
}  // namespace kv::app
