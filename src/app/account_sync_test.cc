// Settings sync against the fake service: what a pull takes and what it
// refuses, revisions, pushes after a settings save, a push that ends after a
// sign-out, and a keep-keys removal that has to be tried again.
#include <thread>

#include "app/account_test_fixture.h"

namespace kv::app {
namespace {

using testing::FakeAccount;
using testing::Scripted;

const std::string kLongModel(81, 'g');

TEST_F(AccountTest, APullTakesGoodValuesAndKeysOnlyWhereNoneIsSaved) {
  ASSERT_TRUE(store_->SetProviderKey("mistral", "mistral-key-here-0000000"));
  ASSERT_TRUE(store_->Update([](config::Settings& s) {
    s.openaiModel = "gpt-5-nano";
    s.speed = "balanced";
    s.autoAdvice = true;
  }));
  account_.SetSync({{"rev", 4},
                    {"keepKeys", true},
                    {"settings",
                     {{"aiProvider", "openai"}, {"model", "claude-sonnet-5-5"}, {"openaiModel", kLongModel},
                      {"mistralModel", "mistral-small-latest"}, {"speed", "thorough"}, {"autoAdvice", false},
                      {"bnetRegion", "eu"}}},
                    {"keys", {{"openai", "sk-from-my-account"}, {"mistral", "other-mistral-key-000000"}}}});
  SignIn();
  const config::Settings s = store_->Settings();
  EXPECT_EQ(s.aiProvider, "openai");  // its key came along
  EXPECT_EQ(s.model, "claude-sonnet-5-5");
  EXPECT_EQ(s.openaiModel, "gpt-5-nano");  // 81 characters: refused, this PC's stays
  EXPECT_EQ(s.mistralModel, "mistral-small-latest");
  EXPECT_EQ(s.speed, "thorough");
  EXPECT_FALSE(s.autoAdvice);
  EXPECT_EQ(s.bnetRegion, "eu");
  EXPECT_EQ(store_->SavedKey("openai"), "sk-from-my-account");
  EXPECT_EQ(store_->SavedKey("mistral"), "mistral-key-here-0000000");
  EXPECT_EQ(store_->Sync().revision, 4);
  EXPECT_TRUE(store_->Sync().keepKeys);
  EXPECT_TRUE(Logged("Your API key came from your Wayloom account"));
  // Nothing was pushed over the account's settings.
  EXPECT_EQ(Calls("PUT", "/v1/account/sync"), 0u);
}

TEST_F(AccountTest, APullDropsValuesTheSettingsPageWouldRefuse) {
  ASSERT_TRUE(store_->Update([](config::Settings& s) {
    s.model = "claude-haiku-5-5";
    s.mistralModel = "mistral-medium-latest";
    s.speed = "fast";
    s.bnetRegion = "us";
  }));
  account_.SetSync({{"rev", 2},
                    {"keepKeys", true},
                    {"settings",
                     {{"aiProvider", "anthropic"}, {"model", "gpt-4-turbo"}, {"mistralModel", "bad model!"},
                      {"speed", "ludicrous"}, {"bnetRegion", "cn"}}},
                    {"keys", {{"anthropic", "not-an-anthropic-key"}, {"openai", "sk bad"}}}});
  SignIn();
  const config::Settings s = store_->Settings();
  EXPECT_EQ(s.model, "claude-haiku-5-5");
  EXPECT_EQ(s.mistralModel, "mistral-medium-latest");
  EXPECT_EQ(s.speed, "fast");
  EXPECT_EQ(s.bnetRegion, "us");
  EXPECT_EQ(store_->SavedKey("anthropic"), "");
  // The refused key gave no key, so the hosted coach answers.
  EXPECT_EQ(s.aiProvider, "coach");
}

TEST_F(AccountTest, APulledProviderWithoutAKeyFallsBackToTheCoach) {
  for (const char* provider : {"openai", "mistral", "anthropic"}) {
    account_.SetSync({{"rev", 3}, {"keepKeys", false}, {"settings", {{"aiProvider", provider}}}});
    SignIn();
    EXPECT_EQ(store_->Settings().aiProvider, "coach") << provider;
    EXPECT_TRUE(Logged("Settings updated from your Wayloom account") == false) << provider;
    ASSERT_EQ(PostJSON("/api/coach/logout", "{}").status, 200);
  }
}

TEST_F(AccountTest, ARefreshPullsANewerRevisionAndRemembersTheCoachRoute) {
  SignIn();
  ASSERT_EQ(store_->Sync().revision, 1);
  account_.SetSync({{"rev", 7}, {"keepKeys", false}, {"settings", {{"speed", "thorough"}, {"aiProvider", "coach"}}}});
  account_.SetCoachModel("openai", "gpt-5");
  ASSERT_TRUE(app_->CoachRefresh(Context::Background()));
  EXPECT_EQ(store_->Settings().speed, "thorough");
  EXPECT_EQ(store_->Sync().revision, 7);
  EXPECT_EQ(store_->Settings().coachModel, "gpt-5");
  EXPECT_TRUE(Logged("Settings updated from your Wayloom account"));

  // The same revision again: nothing to pull.
  const size_t pulls = Calls("GET", "/v1/account/sync");
  ASSERT_TRUE(app_->CoachRefresh(Context::Background()));
  EXPECT_EQ(Calls("GET", "/v1/account/sync"), pulls);
}

TEST_F(AccountTest, ASettingsSaveIsPushedAndTheNewRevisionStored) {
  SignIn();
  config::Settings changed = store_->Settings();
  changed.speed = "balanced";
  changed.autoAdvice = false;
  ASSERT_EQ(PostJSON("/api/settings", json::Encode(changed)).status, 200);
  app_->WaitForAccountTasks();
  EXPECT_EQ(account_.Sync()["settings"]["speed"], "balanced");
  // False travels too.
  EXPECT_EQ(account_.Sync()["settings"]["autoAdvice"], false);
  EXPECT_EQ(store_->Sync().revision, 2);

  // Signed out, nothing is pushed.
  ASSERT_EQ(PostJSON("/api/coach/logout", "{}").status, 200);
  const size_t puts = Calls("PUT", "/v1/account/sync");
  ASSERT_EQ(PostJSON("/api/settings", json::Encode(changed)).status, 200);
  app_->WaitForAccountTasks();
  EXPECT_EQ(Calls("PUT", "/v1/account/sync"), puts);
}

TEST_F(AccountTest, APushNeverPutsOlderSettingsOverNewerOnes) {
  SignIn();
  // Another PC saved since; this PC's refresh saw the revision but its
  // pull failed.
  account_.SetSync({{"rev", 5}, {"keepKeys", false}, {"settings", {{"speed", "thorough"}, {"aiProvider", "coach"}}}});
  account_.Enqueue(Scripted{200, R"({"email":"thrall@example.com","goldLeft":9,"syncRev":5})"});
  account_.Enqueue(FakeAccount::Error(503, "Busy."));
  (void)app_->CoachRefresh(Context::Background());
  ASSERT_EQ(store_->Sync().revision, 1);

  ASSERT_TRUE(app_->accountPush(Context::Background()));
  // The account's newer values came first and went back with the push.
  EXPECT_EQ(store_->Settings().speed, "thorough");
  EXPECT_EQ(account_.Sync()["settings"]["speed"], "thorough");
  EXPECT_EQ(account_.Sync()["rev"], 6);
  EXPECT_EQ(store_->Sync().revision, 6);
}

TEST_F(AccountTest, APushEndingAfterASignOutStoresNothing) {
  ASSERT_TRUE(store_->SetProviderKey("anthropic", "sk-ant-saved-here-000"));
  SignIn();
  ASSERT_EQ(PostJSON("/api/account/keepkeys", R"({"keep":true})").status, 200);
  // The push waits at the service while the player signs out.
  Scripted held{200, R"({"rev":9})"};
  held.hold_before = 0;
  account_.Enqueue(held);
  Status pushed = Ok();
  std::thread push([&] { pushed = app_->accountPush(Context::Background()); });
  ASSERT_TRUE(account_.WaitForHold(std::chrono::seconds(5)));
  ASSERT_EQ(PostJSON("/api/coach/logout", "{}").status, 200);
  account_.Release();
  push.join();
  EXPECT_TRUE(pushed);
  EXPECT_EQ(store_->Sync().revision, 0);
  EXPECT_FALSE(store_->Sync().keepKeys);

  // The next sign-in does not keep the keys without being asked to.
  account_.SetSync({{"rev", 0}, {"keepKeys", false}});
  SignIn();
  EXPECT_FALSE(store_->Sync().keepKeys);
  EXPECT_FALSE(account_.Sync().contains("keys"));
}

TEST_F(AccountTest, TurningKeepKeysOffIsTriedAgainUntilTheKeysAreGone) {
  app_->KeysOffRetry = std::chrono::milliseconds(300);
  ASSERT_TRUE(store_->SetProviderKey("anthropic", "sk-ant-saved-here-000"));
  SignIn();
  ASSERT_EQ(PostJSON("/api/account/keepkeys", R"({"keep":true})").status, 200);
  ASSERT_TRUE(account_.Sync().contains("keys"));

  account_.Enqueue(FakeAccount::Error(503, "Busy."));
  const auto off = PostJSON("/api/account/keepkeys", R"({"keep":false})");
  EXPECT_EQ(off.status, 502);
  EXPECT_EQ(Answer(off)["error"], "Busy.");
  EXPECT_FALSE(store_->Sync().keepKeys);
  // A refresh before the next try does not take the account's old "keep"
  // back.
  account_.Enqueue(Scripted{200, R"({"email":"thrall@example.com","goldLeft":9,"syncRev":50})"});
  (void)app_->CoachRefresh(Context::Background());
  EXPECT_FALSE(store_->Sync().keepKeys);

  app_->WaitForAccountTasks();
  EXPECT_FALSE(account_.Sync()["keepKeys"]);
  EXPECT_FALSE(account_.Sync().contains("keys"));
  EXPECT_TRUE(Logged("Your API keys were removed from your Wayloom account. They stay on this PC."));
}

TEST_F(AccountTest, TheLoopRefreshesAtOnceWhenTheCoreRuns) {
  SignIn();
  const size_t before = Calls("GET", "/v1/coach/account");
  const Context run = Context::Background().WithCancel();
  std::thread loop([&] { app_->coachLoop(run); });
  for (int i = 0; i < 100 && Calls("GET", "/v1/coach/account") == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  run.Cancel();
  loop.join();
  EXPECT_EQ(Calls("GET", "/v1/coach/account"), before + 1);
}

}  // namespace
}  // namespace kv::app
