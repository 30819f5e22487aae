// The phone page's uploads against the fake account service, and
// home-network access through the real guard: the QR code, the phone token
// and what a phone may not do.
#include <filesystem>

#include "app/app_server_test_fixture.h"
#include "app/account_client.h"
#include "app/phone_payload.h"
#include "base/atomic_file.h"
#include "support/fake_account.h"
#include "support/saved_variables.h"
#include "support/scoped_env.h"

namespace kv::app {
namespace {

class PhonePageTest : public AppServerTest {
 protected:
  void SetUp() override {
    AppServerTest::SetUp();
    dir_.Write("wow/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1.2.0\n");
    ASSERT_TRUE(store_->Update([&](config::Settings& s) {
      s.wowRoot = dir_.Join("wow");
      s.autoAdvice = false;
    }).ok());
  }

  // Saves a character of `name` on Whitemane, written long enough ago to
  // be read at the next scan.
  void Save(const std::string& name, json::Json sync) {
    const std::string path = "wow/_classic_era_/WTF/Account/ACCOUNT/Whitemane/" + name + "/SavedVariables/Wayloom.lua";
    dir_.Write(path, testing::SavedVariablesText(sync));
    std::filesystem::last_write_time(dir_.Join(path),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::seconds(30));
  }
  void Scan() { app_->Engine->Scan(Context::Background()); }
  void SignIn() { ASSERT_TRUE(store_->SetCoachToken("acct-token", "me@example.com").ok()); }

  // A request from this PC with `cookie`.
  http::Response Request(const std::string& method, const std::string& path, const std::string& cookie,
                         const std::string& body = "") {
    return Send({.method = method, .url = Url(path), .headers = {{"Cookie", cookie}}, .body = body});
  }
  std::string PhoneCookie() { return "korvel_companion=" + *store_->PhoneToken(); }

  testing::FakeAccount account_;
  testing::ScopedEnv server_{"KV_COACH_SERVER", account_.url().c_str()};
};

TEST_F(PhonePageTest, SendCompressesAndReadsTheServiceAnswer) {
  const struct {
    int status;
    std::string want_error;  // "" for success
  } cases[] = {
      {200, ""}, {204, ""}, {404, ""}, {405, ""}, {401, "signed out"},
      {500, "Wayloom server error (500)"}, {302, "Wayloom server error (302)"},
  };
  for (const auto& c : cases) {
    account_.Enqueue({.status = c.status, .body = std::string(100 << 10, 'x')});  // more than is read
    auto sent = phoneSend(Context::Background(), account_.url(), "PUT", "acct-token", R"({"app":"1"})");
    EXPECT_EQ(sent.ok() ? "" : sent.error().Text(), c.want_error) << c.status;
    if (c.status == 401) {
      EXPECT_TRUE(sent.error().Is(kSignedOutOfAccount));
    }
  }
  const auto put = account_.PhoneRequests().back();
  EXPECT_EQ(put.method, "PUT");
  EXPECT_EQ(put.Header("Authorization"), "Bearer acct-token");
  EXPECT_EQ(put.Header("Content-Type"), "application/json");
  EXPECT_EQ(put.Header("Content-Encoding"), "gzip");
  EXPECT_EQ(put.body, R"({"app":"1"})");

  ASSERT_TRUE(phoneSend(Context::Background(), account_.url(), "DELETE", "acct-token", std::nullopt).ok());
  const auto removal = account_.PhoneRequests().back();
  EXPECT_EQ(removal.method, "DELETE");
  EXPECT_FALSE(removal.HasHeader("Content-Encoding"));
  EXPECT_EQ(removal.body, "");

  auto unreachable = phoneSend(Context::Background(), "http://127.0.0.1:1", "PUT", "t", "{}");
  ASSERT_FALSE(unreachable.ok());
  EXPECT_EQ(unreachable.error().Text(), "can't reach Wayloom");
}

TEST_F(PhonePageTest, PayloadTakesTheFirstThirtyInTheEnginesOrderWithoutDiagnostics) {
  const int64_t now = NowSeconds();
  for (int i = 0; i < 35; ++i) {
    const std::string name = std::string("Hero") + char('a' + i / 26) + char('a' + i % 26);
    json::Json sync = testing::SampleSync(3, 0, "load", now - 1000 + i, 20, name + "-Whitemane");
    sync["issue"] = {{"note", "map is wrong"}, {"at", now}, {"diag", {"frame: nil"}}};
    sync["problems"] = {"bags: bag 3 not ready"};
    Save(name, sync);
  }
  Scan();
  const auto characters = app_->Engine->Characters();
  ASSERT_EQ(characters.size(), 35u);

  const phoneUpload upload = phonePayload(*app_->Engine, "0.1.0-test", "Desk");
  ASSERT_EQ(upload.characters.size(), 30u);
  for (size_t i = 0; i < upload.characters.size(); ++i) {
    EXPECT_EQ(upload.characters[i].key, characters[i].key) << i;
  }
  const json::Json sent = *json::Parse(json::Encode(upload));
  EXPECT_EQ(sent["app"], "0.1.0-test");
  EXPECT_EQ(sent["device"], "Desk");
  const json::Json& first = sent["characters"][0];
  EXPECT_EQ(first["flavor"], "_classic_era_");
  EXPECT_TRUE(first.contains("updatedAt"));
  EXPECT_TRUE(first.contains("week"));
  EXPECT_EQ(first["snapshot"]["character"]["level"], 20);
  EXPECT_FALSE(first["snapshot"].contains("issue"));
  EXPECT_FALSE(first["snapshot"].contains("problems"));
  // The engine's own copy keeps them for problem reports.
  EXPECT_TRUE(characters[0].snapshot->issue.has_value());
}

TEST_F(PhonePageTest, SyncUploadsChangesOnlyAndCountsA404AsSent) {
  Save("Thrall", testing::SampleSync(3, 0, "load", NowSeconds()));
  Scan();
  app_->phoneSync(Context::Background());
  EXPECT_EQ(account_.PhoneRequests().size(), 0u);  // signed out: nothing

  SignIn();
  account_.Enqueue(testing::FakeAccount::Error(500, "busy"));
  app_->phoneSync(Context::Background());
  ASSERT_EQ(account_.PhoneRequests().size(), 1u);
  EXPECT_EQ(app_->state(port_).phoneApp->error, "Wayloom server error (500)");

  account_.Enqueue({.status = 404});
  app_->phoneSync(Context::Background());  // the failed upload was not remembered
  ASSERT_EQ(account_.PhoneRequests().size(), 2u);
  const auto view = *app_->state(port_).phoneApp;
  EXPECT_EQ(view.error, "");
  EXPECT_GT(view.sentAt, 0);
  EXPECT_TRUE(view.on);
  EXPECT_TRUE(view.url.ends_with("/app"));
  const json::Json upload = account_.PhoneRequests().back().Json();
  EXPECT_EQ(upload["characters"][0]["key"], "Thrall-Whitemane");
  EXPECT_EQ(upload["device"], DeviceName());

  app_->phoneSync(Context::Background());  // unchanged
  EXPECT_EQ(account_.PhoneRequests().size(), 2u);
  Save("Thrall", testing::SampleSync(4, 0, "load", NowSeconds() + 5, 21));
  Scan();
  app_->phoneSync(Context::Background());
  EXPECT_EQ(account_.PhoneRequests().size(), 3u);

  ASSERT_TRUE(store_->Update([](config::Settings& s) { s.phoneOff = true; }).ok());
  app_->Phone.Forget();
  app_->phoneSync(Context::Background());
  EXPECT_EQ(account_.PhoneRequests().size(), 3u);
}

TEST_F(PhonePageTest, SwitchingOffRemovesTheCharactersWhenSignedIn) {
  const auto settings_with = [&](bool off) {
    json::Json s = json::ToJson(store_->Settings());
    s["phoneOff"] = off;
    return s.dump();
  };
  // Signed out: the setting changes, nothing is sent or logged.
  ASSERT_EQ(PostJSON("/api/settings", settings_with(true)).status, 200);
  EXPECT_TRUE(store_->Settings().phoneOff);
  ASSERT_EQ(PostJSON("/api/settings", settings_with(false)).status, 200);

  SignIn();
  ASSERT_EQ(PostJSON("/api/settings", settings_with(true)).status, 200);
  for (int i = 0; i < 200 && app_->state(port_).log.size() < 1; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(account_.PhoneRequests().size(), 1u);
  EXPECT_EQ(account_.PhoneRequests()[0].method, "DELETE");
  ASSERT_EQ(app_->state(port_).log.size(), 1u);
  EXPECT_EQ(app_->state(port_).log[0].text, "Your characters are no longer on the phone page.");
  EXPECT_FALSE(app_->state(port_).phoneApp->on);
}

TEST_F(PhonePageTest, QRCodeOnlyWhileLANIsOnAndNeverTheDashboardToken) {
  testing::ScopedEnv address("KV_LAN_ADDRESS", "192.168.50.2");
  EXPECT_EQ(Request("GET", "/api/qr.png", Cookie()).status, 404);
  EXPECT_FALSE(app_->state(port_).phone.has_value());

  ASSERT_TRUE(store_->Update([](config::Settings& s) { s.lan = true; }).ok());
  const auto qr = Request("GET", "/api/qr.png", Cookie());
  EXPECT_EQ(qr.status, 200);
  EXPECT_EQ(qr.Header("Content-Type"), "image/png");
  EXPECT_EQ(qr.Header("Cache-Control"), "no-store");
  const auto view = app_->state(port_).phone;
  ASSERT_TRUE(view.has_value());
  EXPECT_EQ(view->url, fmt::format("http://192.168.50.2:{}/?t={}", port_, *store_->PhoneToken()));
  EXPECT_EQ(app_->StateText(port_).find(store_->Token()), std::string::npos);

  // The phone link signs a phone in with its own cookie.
  const auto link = Request("GET", "/?t=" + *store_->PhoneToken(), "");
  EXPECT_EQ(link.status, 303);
  EXPECT_EQ(link.Header("Set-Cookie").rfind(PhoneCookie() + ";", 0), 0u);
}

TEST_F(PhonePageTest, APhoneCantReachSecretsSignInsPhoneAccessInstallOrUpdate) {
  ASSERT_TRUE(store_->SetProviderKey("anthropic", "sk-ant-api03-abcdefghijklmnop").ok());
  ASSERT_TRUE(store_->Update([](config::Settings& s) { s.lan = true; }).ok());
  const std::string phone = PhoneCookie();
  const struct {
    std::string method, path, body;
  } refused[] = {
      {"POST", "/api/apikey", R"({"provider":"anthropic","key":""})"},
      {"POST", "/api/coach/login", R"({"email":"a@b.c"})"},
      {"POST", "/api/bnet/login", "{}"},
      {"POST", "/api/install", R"({"dir":"x"})"},
      {"POST", "/api/update", "{}"},
      {"POST", "/api/phone/forget", "{}"},
      {"GET", "/api/qr.png", ""},
  };
  for (const auto& r : refused) {
    const auto res = Request(r.method, r.path, phone, r.body);
    EXPECT_EQ(res.status, 403) << r.path;
    EXPECT_NE(res.body.find("a phone can't"), std::string::npos) << r.path << ": " << res.body;
  }
  EXPECT_EQ(store_->SavedKey("anthropic"), "sk-ant-api03-abcdefghijklmnop");

  json::Json settings = json::ToJson(store_->Settings());
  settings["lan"] = false;
  const auto lan_off = Request("POST", "/api/settings", phone, settings.dump());
  EXPECT_EQ(lan_off.status, 403);
  EXPECT_TRUE(store_->Settings().lan);
  settings["lan"] = true;
  settings["speed"] = "thorough";
  EXPECT_EQ(Request("POST", "/api/settings", phone, settings.dump()).status, 200);
  EXPECT_EQ(store_->Settings().speed, "thorough");

  const auto state = Request("GET", "/api/state", phone);
  ASSERT_EQ(state.status, 200);
  EXPECT_NE(state.body.find("\"onPhone\":true"), std::string::npos);
  EXPECT_EQ(state.body.find("\"mask\""), std::string::npos);
  EXPECT_EQ(state.body.find(*store_->PhoneToken()), std::string::npos);
  EXPECT_EQ(state.body.find(store_->Token()), std::string::npos);
  EXPECT_NE(Request("GET", "/api/state", Cookie()).body.find("\"mask\""), std::string::npos);
}

TEST_F(PhonePageTest, ForgettingPhonesReplacesTheirToken) {
  const std::string old_phone = PhoneCookie();
  EXPECT_EQ(Request("GET", "/api/state", old_phone).status, 200);
  const auto forgot = Request("POST", "/api/phone/forget", Cookie(), "{}");
  EXPECT_EQ(forgot.status, 200);
  EXPECT_NE(PhoneCookie(), old_phone);
  EXPECT_EQ(Request("GET", "/api/state", old_phone).status, 401);
  EXPECT_EQ(Request("GET", "/api/state", PhoneCookie()).status, 200);
  EXPECT_EQ(Request("GET", "/api/state", Cookie()).status, 200);  // the PC stays signed in
}

}  // namespace
}  // namespace kv::app
