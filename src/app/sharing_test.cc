// Usage sharing and problem reports over a real socket: a game folder with
// two flavours and two accounts, the maker's service faked on 127.0.0.1.
#include "app/app_server_test_fixture.h"
#include "app/sharing.h"
#include "support/fake_maker_service.h"
#include "support/saved_variables.h"
#include "support/scoped_env.h"

namespace kv::app {
namespace {

constexpr char kJainaSave[] = "wow/_classic_/WTF/Account/SECOND/Whitemane/Jaina/SavedVariables/Wayloom.lua";

class SharingTest : public AppServerTest {
 protected:
  void SetUp() override {
    AppServerTest::SetUp();
    for (const char* flavor : {"_classic_era_", "_classic_"}) {
      dir_.Write(std::string("wow/") + flavor + "/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1.2.0\n");
    }
    json::Json thrall = testing::SampleSync(3, 0, "load", NowSeconds());
    thrall["issue"] = {{"note", "the arrow points at the wrong pin"}, {"at", 1000}, {"step", "Go to Thrall"}};
    dir_.Write(kThrallSave, testing::SavedVariablesText(thrall));
    dir_.Write(kJainaSave, testing::SavedVariablesText(testing::SampleSync(2, 0, "load", NowSeconds(), 30, "Jaina-Whitemane")));
    dir_.Write("wow/_classic_era_/WTF/Account/ACCOUNT/SavedVariables/Wayloom.lua",
               "KorvelDB = { quests = { [870] = { giver = \"Tonga\", seenBy = \"Thrall\" } } }\n");
    dir_.Write("wow/_classic_/WTF/Account/SECOND/SavedVariables/Wayloom.lua",
               "KorvelDB = { mobs = { [3035] = { kills = 4, realm = \"Whitemane\" } } }\n");
    ASSERT_TRUE(store_->Update([&](config::Settings& s) { s.wowRoot = dir_.Join("wow"); }).ok());
    StopServer();
    app_ = App::New("0.1.0-test", store_.get(), nullptr, advisor::ClaudeFactory);
    UseService(service_.url());
    // The loop never sends by itself here.
    app_->Share->schedule.first = std::chrono::hours(1000);
    StartServer([this](int port) { return app_->Handler(port); });
    running_ = std::thread([this] { app_->Run(run_); });
    for (int i = 0; i < 100 && app_->Engine->Characters().size() < 2; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ(app_->Engine->Characters().size(), 2u);
  }

  void UseService(const std::string& host) {
    app_->Share->UseAddresses({host, "help@example.com", "https://example.com/privacy"});
  }

  http::Response Get(const std::string& path) {
    return Send({.url = Url(path), .headers = {{"Cookie", Cookie()}}});
  }
  json::Json ShareView() { return json::ToJson(app_->state(port_)).at("share"); }
  bool WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(25ms);
    }
    return done();
  }

  testing::FakeMakerService service_;
  testing::ScopedEnv no_coach_{"KV_COACH_SERVER", nullptr};
};

TEST_F(SharingTest, TheAnswerMustBeAYesOrANo) {
  for (const char* body : {"not json", "{\"share\":\"yes\"}", "{}"}) {
    const auto res = Post("/api/share", body);
    EXPECT_EQ(res.status, 400) << body;
    EXPECT_EQ(json::Parse(res.body)->at("error"), "say whether to share: {\"share\": true} or {\"share\": false}");
  }
  EXPECT_EQ(store_->Settings().shareAsked, 0);
  EXPECT_TRUE(ShareView().at("ask").get<bool>());
}

TEST_F(SharingTest, NoThanksSendsNothing) {
  EXPECT_EQ(Post("/api/share", "{\"share\":false}").status, 200);
  app_->Share->ShareOnce(Context::Background());
  EXPECT_EQ(service_.RequestCount(), 0u);
  EXPECT_FALSE(ShareView().contains("ask"));
  EXPECT_FALSE(ShareView().at("on").get<bool>());
}

TEST_F(SharingTest, YesSendsTheReportShownOnceUntilItChanges) {
  const std::string shown = Get("/api/report").body;
  EXPECT_EQ(service_.RequestCount(), 0u) << "looking sends nothing";
  ASSERT_EQ(Post("/api/share", "{\"share\":true}").status, 200);
  ASSERT_TRUE(WaitFor([&] { return service_.Reports().size() == 1; }));
  const std::string sent = service_.Reports()[0];
  EXPECT_EQ(sent, shown);
  EXPECT_EQ(sent, Get("/api/report").body);
  const json::Json report = *json::Parse(sent);
  EXPECT_EQ(report.at("quests").dump(), "{\"870\":{\"giver\":\"Tonga\"}}");
  EXPECT_EQ(report.at("mobs").dump(), "{\"3035\":{\"kills\":4}}");
  EXPECT_EQ(report.at("client"), "_classic_era_") << "the last flavour read, by name";
  EXPECT_EQ(report.at("characters").size(), 2u);
  EXPECT_EQ(sent.find("Thrall"), std::string::npos);
  EXPECT_EQ(sent.find("Jaina"), std::string::npos);
  ASSERT_TRUE(WaitFor([&] { return ShareView().contains("sentAt"); }));
  EXPECT_FALSE(store_->LastReport().empty());

  app_->Share->ShareOnce(Context::Background());
  EXPECT_EQ(service_.Reports().size(), 1u) << "nothing new, nothing sent";
}

TEST_F(SharingTest, AnOlderConsentSendsNothingAndAsksAgain) {
  ASSERT_TRUE(store_->Update([](config::Settings& s) {
    s.share = true;
    s.shareConsent = 1;
    s.shareAsked = 1;
  }).ok());
  app_->Share->ShareOnce(Context::Background());
  EXPECT_EQ(service_.RequestCount(), 0u);
  const json::Json view = ShareView();
  EXPECT_TRUE(view.at("ask").get<bool>());
  EXPECT_TRUE(view.at("again").get<bool>());
  EXPECT_EQ(view.at("fields").size(), 5u);
}

TEST_F(SharingTest, AFailureIsShownAndTheSameContentSentNextTime) {
  ASSERT_TRUE(store_->Update([](config::Settings& s) {
    s.share = true;
    s.shareConsent = 2;
  }).ok());
  service_.Enqueue({.status = 503});
  app_->Share->ShareOnce(Context::Background());
  EXPECT_EQ(ShareView().at("error"), "Wayloom server answered 503 Service Unavailable");
  EXPECT_TRUE(store_->LastReport().empty());
  app_->Share->ShareOnce(Context::Background());
  EXPECT_EQ(service_.Reports().size(), 2u);
  EXPECT_FALSE(ShareView().contains("error"));
}

TEST_F(SharingTest, TurningSharingOffStopsTheUploadInFlight) {
  service_.Enqueue({.status = 202, .hold_before = 0});
  ASSERT_EQ(Post("/api/share", "{\"share\":true}").status, 200);
  ASSERT_TRUE(service_.WaitForHold(5s));
  ASSERT_EQ(Post("/api/share", "{\"share\":false}").status, 200);
  EXPECT_TRUE(service_.WaitForHangUps(1, 5s));
  ASSERT_TRUE(WaitFor([&] { return !ShareView().contains("sentAt"); }));
  EXPECT_FALSE(ShareView().contains("error"));
  EXPECT_TRUE(store_->LastReport().empty());
}

TEST_F(SharingTest, TheLoopWaitsTwoMinutesThenThreeHours) {
  ASSERT_TRUE(store_->Update([](config::Settings& s) {
    s.share = true;
    s.shareConsent = 2;
  }).ok());
  std::vector<std::chrono::milliseconds> waits;
  // A loop of its own, on a clock the test moves.
  Sharing sharing(*app_, app_->Share->Addresses());
  sharing.sleep = [&](const Context&, std::chrono::milliseconds wait) {
    waits.push_back(wait);
    return waits.size() < 3;
  };
  sharing.Loop(Context::Background());
  EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds>{std::chrono::minutes(2), std::chrono::hours(3),
                                                             std::chrono::hours(3)}));
  EXPECT_EQ(service_.Reports().size(), 1u) << "two turns, one new content";
}

TEST_F(SharingTest, WithoutAServiceNothingIsOffered) {
  UseService("");
  Sharing sharing(*app_, app_->Share->Addresses());
  bool slept = false;
  sharing.sleep = [&](const Context&, std::chrono::milliseconds) { return slept = true; };
  sharing.Loop(Context::Background());
  EXPECT_FALSE(slept);
  EXPECT_FALSE(ShareView().at("available").get<bool>());
  EXPECT_FALSE(ShareView().contains("ask"));
}

// ---- problem reports ----

class IssueTest : public SharingTest {
 protected:
  json::Json Preview(const std::string& character = "Thrall-Whitemane") {
    const auto res = Get("/api/issue?character=" + character);
    EXPECT_EQ(res.status, 200) << res.body;
    return *json::Parse(res.body);
  }
  http::Response SendReport(json::Json body) {
    if (!body.contains("digest")) body["digest"] = Preview().at("digest");
    return Post("/api/issue", body.dump());
  }
  static json::Json Report(bool include_game) {
    return {{"kind", "route"}, {"text", "The arrow is wrong"}, {"email", "  me@example.com "},
            {"character", "Thrall-Whitemane"}, {"includeGame", include_game}};
  }
  testing::ScopedEnv key_{"ANTHROPIC_API_KEY", "sk-ant-api03-SECRETSECRETSECRET"};
};

TEST_F(IssueTest, ThePreviewIsWhatIsSent) {
  app_->Logf("Read {} for Thrall of Whitemane, account SECOND, key sk-ant-api03-SECRETSECRETSECRET",
             dir_.Join("wow"));
  const json::Json preview = Preview();
  EXPECT_TRUE(preview.at("available").get<bool>());
  const std::string details = preview.at("details").dump();
  for (const char* hidden : {"Thrall", "Whitemane", "SECOND", "SECRETSECRET", "/tmp"}) {
    EXPECT_EQ(details.find(hidden), std::string::npos) << hidden << " in " << details;
  }
  EXPECT_EQ(preview.at("details").at("inGame").at("note"), "the arrow points at the wrong pin");

  json::Json body = Report(true);
  body["text"] = "Thrall sees sk-ant-api03-SECRETSECRETSECRET";
  const auto res = SendReport(body);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(json::Parse(res.body)->at("id"), "WL-1");
  const json::Json sent = service_.Issues().at(0);
  for (const char* key : {"game", "inGame", "log", "os", "extra", "addon", "app"}) {
    EXPECT_EQ(sent.at(key), preview.at("details").value(key, json::Json(""))) << key;
  }
  EXPECT_EQ(sent.at("text"), "<character> sees <secret>");
  EXPECT_EQ(sent.at("email"), "me@example.com");
  EXPECT_EQ(store_->Settings().issueSentAt, 1000);
  EXPECT_FALSE(Preview().at("details").contains("inGame")) << "a sent note is not offered again";
}

TEST_F(IssueTest, ChangedDetailsMustBeLookedAtAgain) {
  json::Json body = Report(true);
  body["digest"] = Preview().at("digest");
  app_->Logf("Something new happened");
  const auto res = Post("/api/issue", body.dump());
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(json::Parse(res.body)->at("error"), "the details changed: look again");
  EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(IssueTest, LeavingTheGameOutKeepsTheNoteForLater) {
  ASSERT_EQ(SendReport(Report(false)).status, 200);
  const json::Json sent = service_.Issues().at(0);
  EXPECT_FALSE(sent.contains("game"));
  EXPECT_FALSE(sent.contains("inGame"));
  EXPECT_FALSE(sent.contains("log"));
  EXPECT_EQ(sent.at("extra").at("AI"), "Own Claude key");
  EXPECT_EQ(store_->Settings().issueSentAt, 0);
}

TEST_F(IssueTest, AStalePageCannotBringASentNoteBack) {
  json::Json stale = json::ToJson(store_->Settings());
  ASSERT_EQ(SendReport(Report(true)).status, 200);
  ASSERT_EQ(Post("/api/settings", stale.dump()).status, 200);
  EXPECT_EQ(store_->Settings().issueSentAt, 1000);
}

TEST_F(IssueTest, BadInputIsRefusedBeforeAnyRequest) {
  const std::string nine_mib(9 << 20, 'x');
  const struct {
    std::string body;
    int status;
    std::string error;
  } kCases[] = {
      {"{\"text\":\"" + nine_mib + "\"}", 400, "that screenshot is too big: pick one under 4 MB"},
      {"{\"text\": \"broken", 400, "that report couldn't be read: reload the page and try again"},
      {"{\"text\": 5, \"includeGame\": \"yes\"}", 400, "that report couldn't be read: reload the page and try again"},
      {"{\"text\": \"  abcd  \"}", 400, "please describe what happened"},
      {"{\"text\": \"long enough\", \"shot\": {\"name\": \"/home/ann/a.png\", \"data\": \"!!!\"}}", 400,
       "that screenshot couldn't be read: pick it again"},
  };
  for (const auto& c : kCases) {
    const auto res = Post("/api/issue", c.body);
    EXPECT_EQ(res.status, c.status) << c.body.substr(0, 60);
    EXPECT_EQ(json::Parse(res.body)->value("error", ""), c.error) << c.body.substr(0, 60);
  }
  EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(IssueTest, TheServicesAnswers) {
  const struct {
    testing::Scripted reply;
    int status;
    std::string error;
  } kCases[] = {
      {testing::FakeMakerService::IssueError(422, "<b>too</b> many reports"), 502, "<b>too</b> many reports"},
      {{.status = 503, .body = "down"}, 502,
       "Wayloom couldn't take the report right now (503 Service Unavailable). Please try again later"},
      {testing::FakeMakerService::Moved(), 502,
       "Wayloom couldn't take the report right now (301 Moved Permanently). Please try again later"},
  };
  for (const auto& c : kCases) {
    service_.Enqueue(c.reply);
    const auto res = SendReport(Report(false));
    EXPECT_EQ(res.status, c.status) << res.body;
    EXPECT_EQ(json::Parse(res.body).value_or(json::Json::object()).value("error", ""), c.error);
  }
  UseService(testing::RefusingAddress());
  const auto refused = SendReport(Report(false));
  EXPECT_EQ(refused.status, 502);
  EXPECT_EQ(json::Parse(refused.body)->at("error"),
            "couldn't reach Wayloom. Check your internet connection and try again");
}

TEST_F(IssueTest, TheCoachServerVariableWinsWithoutADoubleSlash) {
  testing::FakeMakerService other;
  testing::ScopedEnv coach("KV_COACH_SERVER", (other.url() + "/").c_str());
  ASSERT_EQ(SendReport(Report(false)).status, 200);
  EXPECT_EQ(other.LastRequest().target, "/v1/issues");
  EXPECT_EQ(service_.RequestCount(), 0u);
}

TEST_F(IssueTest, WithoutAServiceThePlayerIsToldWhereToWrite) {
  UseService("");
  EXPECT_FALSE(Preview().at("available").get<bool>());
  const auto res = SendReport(Report(false));
  EXPECT_EQ(res.status, 503);
  EXPECT_EQ(json::Parse(res.body)->at("error"), "this build can't send reports. Email help@example.com instead");
}

TEST_F(IssueTest, WorksWithoutAHomeFolder) {
  testing::ScopedEnv no_home("HOME", nullptr);
  EXPECT_EQ(SendReport(Report(false)).status, 200);
}

}  // namespace
}  // namespace kv::app
