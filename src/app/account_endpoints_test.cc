// The account routes over a real socket against the fake service: signing in
// with a code, a sign-in reply without a token, signing out here and on the
// other PCs, reloading the account, and keeping the keys in the account.
#include "app/account_test_fixture.h"

namespace kv::app {
namespace {

using testing::FakeAccount;
using testing::Scripted;

TEST_F(AccountTest, SignsInWithACodeAndTheHostedCoachBecomesReady) {
  ASSERT_TRUE(store_->Update([](config::Settings& s) { s.aiProvider = "anthropic"; }));
  EXPECT_FALSE(Coach()["signedIn"]);
  EXPECT_TRUE(Coach()["available"]);

  const auto login = PostJSON("/api/coach/login", R"({"email":"  Thrall@Example.COM "})");
  EXPECT_EQ(login.body, "{\"ok\":true}\n");
  EXPECT_EQ(account_.LastRequest().Json()["email"], "thrall@example.com");
  EXPECT_EQ(Coach()["codeSentTo"], "thrall@example.com");

  const auto wrong = PostJSON("/api/coach/verify", R"({"code":"000000"})");
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(Answer(wrong)["error"], "That code isn't right.");
  EXPECT_FALSE(Coach()["signedIn"]);

  account_.SetCoachModel("openai", "gpt-5-mini");
  ASSERT_EQ(PostJSON("/api/coach/login", R"({"email":"thrall@example.com"})").status, 200);
  const auto verified = PostJSON("/api/coach/verify", R"({"code":" 123456 "})");
  ASSERT_EQ(verified.body, "{\"ok\":true}\n");
  app_->WaitForAccountTasks();
  const auto sent = account_.Requests();
  const auto verify = std::find_if(sent.rbegin(), sent.rend(), [](const auto& r) { return r.path == "/v1/coach/verify"; });
  EXPECT_FALSE(verify->Json()["device"].get<std::string>().empty());

  const json::Json coach = Coach();
  EXPECT_TRUE(coach["signedIn"]);
  EXPECT_EQ(coach["email"], "thrall@example.com");
  EXPECT_FALSE(coach.contains("codeSentTo"));
  EXPECT_EQ(coach["account"]["goldLeft"], 4200);
  ASSERT_EQ(coach["devices"].size(), 1u);
  EXPECT_TRUE(coach["devices"][0]["this"]);
  // Without an Anthropic key the hosted coach takes over, with the
  // account's route and model.
  const config::Settings settings = store_->Settings();
  EXPECT_EQ(settings.aiProvider, "coach");
  EXPECT_EQ(settings.coachAPI, "openai");
  EXPECT_EQ(settings.coachModel, "gpt-5-mini");
  EXPECT_TRUE(app_->state(port_).key.set);
  EXPECT_TRUE(Logged("Signed in to your Wayloom account as thrall@example.com"));
  // The account held no settings: this PC's went there.
  EXPECT_EQ(account_.Sync()["rev"], 1);
  EXPECT_EQ(account_.Sync()["settings"]["aiProvider"], "coach");
  EXPECT_EQ(store_->Sync().revision, 1);
}

TEST_F(AccountTest, AVerifyBeforeAnyLoginShowsTheServiceMessage) {
  const auto verified = PostJSON("/api/coach/verify", R"({"code":"123456"})");
  EXPECT_EQ(verified.status, 400);
  EXPECT_EQ(Answer(verified)["error"], "Ask for a new code first.");
  EXPECT_EQ(account_.LastRequest().Json()["email"], "");
  EXPECT_EQ(PostJSON("/api/coach/verify", "{").status, 400);
}

TEST_F(AccountTest, ASignInReplyWithoutATokenIsAServerError) {
  ASSERT_EQ(PostJSON("/api/coach/login", R"({"email":"thrall@example.com"})").status, 200);
  account_.Enqueue(Scripted{200, R"({"account":{"email":"thrall@example.com","goldLeft":5}})"});
  const auto verified = PostJSON("/api/coach/verify", R"({"code":"123456"})");
  EXPECT_EQ(verified.status, 502);
  EXPECT_EQ(Answer(verified)["error"], kIncompleteAnswer);
  EXPECT_FALSE(Coach()["signedIn"]);
  EXPECT_TRUE(store_->CoachToken()->token.empty());
  EXPECT_FALSE(Logged("Signed in to your Wayloom account as thrall@example.com"));
}

TEST_F(AccountTest, TellsOfThePhonePageAtSignInWhileItIsOn) {
  for (const bool phone_off : {false, true}) {
    ASSERT_TRUE(store_->Update([&](config::Settings& s) { s.phoneOff = phone_off; }));
    SignIn();
    EXPECT_EQ(Logged("Your characters' plans go to the Wayloom phone page. You can turn this off in Settings."),
              !phone_off);
    ASSERT_EQ(PostJSON("/api/coach/logout", "{}").status, 200);
    // A fresh core, so the log holds only the second sign-in's lines.
    StopServer();
    app_ = App::New("0.1.0-test", store_.get(), nullptr, advisor::ClaudeFactory);
    StartServer([this](int port) { return app_->Handler(port); });
  }
}

TEST_F(AccountTest, SignOutHereKeepsTheKeysAndForgetsTheAccount) {
  ASSERT_TRUE(store_->SetProviderKey("anthropic", "sk-ant-kept-key-0000"));
  SignIn();
  const std::string token = store_->CoachToken()->token;
  const auto out = PostJSON("/api/coach/logout", "{}");
  EXPECT_EQ(out.body, "{\"ok\":true}\n");
  EXPECT_EQ(account_.LastRequest().path, "/v1/coach/logout");
  EXPECT_EQ(account_.LastRequest().Header("Authorization"), "Bearer " + token);
  EXPECT_TRUE(store_->CoachToken()->token.empty());
  EXPECT_EQ(store_->Sync().revision, 0);
  EXPECT_EQ(store_->SavedKey("anthropic"), "sk-ant-kept-key-0000");
  const json::Json coach = Coach();
  EXPECT_FALSE(coach["signedIn"]);
  EXPECT_FALSE(coach.contains("account"));
  EXPECT_FALSE(coach.contains("devices"));
  EXPECT_TRUE(Logged("Signed out of your Wayloom account on this PC. Your API keys stay on this PC."));
}

TEST_F(AccountTest, RefreshFailures) {
  const int closed = testing::FreePort();
  struct Case {
    const char* name;
    std::optional<Scripted> answer;
    bool unreachable;
    std::string error;  // the route's answer
    std::string shown;  // the account view's error
    bool still_signed_in;
  } cases[] = {
      {"sign-in ended", FakeAccount::Error(401, "expired"), false, "signed out",
       "Your Wayloom sign-in ended. Sign in again.", false},
      {"service message", FakeAccount::Error(500, "Down for maintenance."), false, "Down for maintenance.",
       "Down for maintenance.", true},
      {"no connection", std::nullopt, true, std::string(kUnreachable), std::string(kUnreachable), true},
  };
  for (const auto& c : cases) {
    SignIn();
    if (c.answer) account_.Enqueue(*c.answer);
    std::optional<testing::ScopedEnv> away;
    if (c.unreachable) away.emplace("KV_COACH_SERVER", ("http://127.0.0.1:" + std::to_string(closed)).c_str());
    const auto refreshed = PostJSON("/api/coach/refresh", "{}");
    away.reset();
    EXPECT_EQ(refreshed.status, 502) << c.name;
    EXPECT_EQ(Answer(refreshed)["error"], c.error) << c.name;
    const json::Json coach = Coach();
    EXPECT_EQ(coach["error"], c.shown) << c.name;
    EXPECT_EQ(coach["signedIn"], c.still_signed_in) << c.name;
    // A passing failure keeps the account record it had.
    EXPECT_EQ(coach.contains("account"), c.still_signed_in) << c.name;
    if (c.still_signed_in) {
      ASSERT_EQ(PostJSON("/api/coach/refresh", "{}").status, 200) << c.name;
      EXPECT_FALSE(Coach().contains("error")) << c.name;
      ASSERT_EQ(PostJSON("/api/coach/logout", "{}").status, 200);
    }
  }
}

TEST_F(AccountTest, TheCoachIsNotReadyWithoutCreditsLeft) {
  SignIn();
  EXPECT_TRUE(app_->coachReady());
  account_.SetGold(0, 5000, 1798761600);
  ASSERT_EQ(PostJSON("/api/coach/refresh", "{}").status, 200);
  EXPECT_FALSE(app_->coachReady());
  EXPECT_FALSE(app_->state(port_).key.set);
}

TEST_F(AccountTest, KeepKeysSendsOnlyTheKeysSavedOnThisPC) {
  EXPECT_EQ(PostJSON("/api/account/keepkeys", R"({"keep":true})").status, 401);
  ASSERT_TRUE(store_->SetProviderKey("anthropic", "sk-ant-saved-here-000"));
  testing::ScopedEnv openai("OPENAI_API_KEY", "sk-from-the-environment");
  SignIn();
  ASSERT_EQ(PostJSON("/api/account/keepkeys", R"({"keep":true})").body, "{\"ok\":true}\n");
  EXPECT_TRUE(account_.Sync()["keepKeys"]);
  EXPECT_EQ(account_.Sync()["keys"], (json::Json{{"anthropic", "sk-ant-saved-here-000"}}));
  EXPECT_TRUE(Coach()["keepKeys"]);
  EXPECT_TRUE(Logged("Your API keys are kept in your Wayloom account. Sign in on another PC to use them there."));

  ASSERT_EQ(PostJSON("/api/account/keepkeys", R"({"keep":false})").status, 200);
  EXPECT_FALSE(account_.Sync()["keepKeys"]);
  EXPECT_FALSE(account_.Sync().contains("keys"));
  EXPECT_TRUE(Logged("Your API keys were removed from your Wayloom account. They stay on this PC."));
  EXPECT_EQ(PostJSON("/api/account/keepkeys", "[").status, 400);
}

TEST_F(AccountTest, APushAnsweredWithoutARevisionIsAServerError) {
  SignIn();
  const config::SyncState before = store_->Sync();
  account_.Enqueue(Scripted{200, R"({"rev":0})"});
  const auto kept = PostJSON("/api/account/keepkeys", R"({"keep":true})");
  EXPECT_EQ(kept.status, 502);
  EXPECT_EQ(Answer(kept)["error"], kIncompleteAnswer);
  // The choice stays stored; the revision is the one from before.
  EXPECT_EQ(store_->Sync().revision, before.revision);
}

TEST_F(AccountTest, SignsOutTheOtherPCs) {
  EXPECT_EQ(PostJSON("/api/account/signout-others", "{}").status, 401);
  account_.SignIn("Laptop");
  SignIn();
  ASSERT_EQ(Coach()["devices"].size(), 2u);
  // The service's order.
  EXPECT_EQ(Coach()["devices"][0]["name"], "Laptop");
  const auto out = PostJSON("/api/account/signout-others", "{}");
  EXPECT_EQ(out.body, "{\"signedOut\":1}\n");
  EXPECT_EQ(account_.LastRequest().path, "/v1/account/devices");
  EXPECT_EQ(Coach()["devices"].size(), 1u);
  EXPECT_TRUE(Logged("Signed out 1 other PC(s) from your Wayloom account"));
  account_.Enqueue(FakeAccount::Error(503, "Try later."));
  const auto failed = PostJSON("/api/account/signout-others", "{}");
  EXPECT_EQ(failed.status, 502);
  EXPECT_EQ(Answer(failed)["error"], "Try later.");
}

}  // namespace
}  // namespace kv::app
