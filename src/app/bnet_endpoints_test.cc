// The Battle.net routes over a real socket: refused input at the picture
// routes, linking, asking for reads without access, the redirect targets
// without a pending sign-in, and a sign-out that deletes what the program
// kept.
#include <filesystem>

#include "app/app_server_test_fixture.h"
#include "base/json_parse.h"

namespace kv::app {
namespace {

// The smallest bytes the cache takes for a PNG picture.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

class BnetEndpointsTest : public AppServerTest {
 protected:
  // The picture cache's folder.
  std::string CacheDir() { return store_->CacheDir() + "/bnet"; }

  // Sends the session cookie unless `cookie` is false.
  http::Response Get(const std::string& path, bool cookie = true) {
    http::Request req;
    req.url = Url(path);
    if (cookie) req.headers.push_back({"Cookie", Cookie()});
    return Send(req);
  }
  json::Json State() { return json::Parse(Get("/api/state").body).value_or(json::Json()); }
};

TEST_F(BnetEndpointsTest, PictureRoutesServeOnlyWellFormedNamesFromTheCache) {
  // The cache files behind the accepted routes; render-thr exists so that a name cut at a slash
  // would find a file.
  dir_.Write("settings/cache/bnet/item-25.img", kPng);
  dir_.Write("settings/cache/bnet/render-thrall.img", kPng);
  dir_.Write("settings/cache/bnet/render-thr.img", kPng);
  // Refused IDs: zero, a plus sign, a leading zero, an exponent, 10000001, a value past 64 bits, a
  // negative and letters. Refused images: an empty slug, an encoded or a real slash, a slug with
  // no cached file, a path climb and an unknown prefix. Each gets a plain-text 404.
  const std::string refused[] = {
      "/api/bnet/icon/item/0",        "/api/bnet/icon/item/+25",      "/api/bnet/icon/item/025",
      "/api/bnet/icon/item/1e3",      "/api/bnet/icon/item/10000001", "/api/bnet/icon/item/18446744073709551616",
      "/api/bnet/icon/item/-25",      "/api/bnet/icon/item/abc",      "/api/bnet/image/render-",
      "/api/bnet/image/render-thr%2Fall", "/api/bnet/image/render-thr/all", "/api/bnet/image/render-thrall2",
      "/api/bnet/image/render-..%2Fbnet%2Frender-thrall", "/api/bnet/image/portrait-thrall",
  };
  for (const auto& path : refused) {
    const auto res = Get(path);
    EXPECT_EQ(res.status, 404) << path;
    EXPECT_EQ(res.Header("Content-Type").substr(0, 10), "text/plain") << path;
  }
  // Well-formed names return the cached bytes unchanged, as image/png.
  for (const std::string path : {"/api/bnet/icon/item/25", "/api/bnet/image/render-thrall"}) {
    const auto res = Get(path);
    EXPECT_EQ(res.status, 200) << path;
    EXPECT_EQ(res.Header("Content-Type"), "image/png") << path;
    EXPECT_EQ(res.body, kPng) << path;
  }
}

TEST_F(BnetEndpointsTest, LinkingTakesOnlyAValidSlugAndAnEmptyOneRemovesTheLink) {
  // An empty key, an upper-case slug and a slug with a path climb are each refused with the same
  // message.
  for (const std::string body : {R"({"key":"","slug":"thrall"})", R"({"key":"Thrall-Whitemane","slug":"Thrall"})",
                                 R"({"key":"Thrall-Whitemane","slug":"thrall/../x"})"}) {
    const auto res = PostJSON("/api/bnet/link", body);
    EXPECT_EQ(res.status, 400) << body;
    EXPECT_EQ(res.body, "{\"error\":\"pick a character\"}\n") << body;
  }
  EXPECT_EQ(PostJSON("/api/bnet/link", R"({"key":"Thrall-Whitemane","slug":"thrall-whitemane"})").status, 200);
  EXPECT_EQ(store_->BnetLinks().at("Thrall-Whitemane"), "thrall-whitemane");
  EXPECT_EQ(State()["bnet"]["links"]["Thrall-Whitemane"], "thrall-whitemane");
  // An empty slug removes the stored link.
  EXPECT_EQ(PostJSON("/api/bnet/link", R"({"key":"Thrall-Whitemane","slug":""})").status, 200);
  EXPECT_TRUE(store_->BnetLinks().empty());
}

TEST_F(BnetEndpointsTest, ReadsNeedBattleNetAccess) {
  // Without a sign-in the sync route refuses, and the state shows empty lists, no syncing and no
  // expiry.
  const auto res = PostJSON("/api/bnet/sync", R"({"key":"Thrall-Whitemane"})");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body, "{\"error\":\"sign in to Battle.net first\"}\n");
  const json::Json bnet = State()["bnet"];
  EXPECT_EQ(bnet["connected"], false);
  EXPECT_EQ(bnet["characters"], json::Json::array());
  EXPECT_EQ(bnet["armory"], json::Json::object());
  EXPECT_FALSE(bnet.contains("syncing"));
  EXPECT_FALSE(bnet.contains("expires"));
}

TEST_F(BnetEndpointsTest, RedirectTargetsWithoutAPendingSignInSayTheLinkExpired) {
  // Both redirect targets, with or without parameters, give an HTML 400 when no sign-in is
  // pending, even without the session cookie.
  for (const std::string path : {"/bnet/callback?state=abc&code=x", "/bnet/done?state=abc&handoff=x", "/bnet/done"}) {
    const auto res = Get(path, /*cookie=*/false);
    EXPECT_EQ(res.status, 400) << path;
    EXPECT_EQ(res.Header("Content-Type"), "text/html; charset=utf-8") << path;
    EXPECT_NE(res.body.find("That sign-in link has expired. Start again from Wayloom Companion."), std::string::npos);
  }
}

TEST_F(BnetEndpointsTest, ABuildWithoutBattleNetRefusesToSignIn) {
  StopServer();
  // Default options hold no credentials and no broker, so the mode is off and login is refused.
  bnet::Connection::Options off;  // no own credentials, no broker
  app_ = App::New("0.1.0-test", store_.get(), nullptr, advisor::ClaudeFactory, off);
  StartServer([this](int port) { return app_->Handler(port); });
  const auto res = PostJSON("/api/bnet/login", "{}");
  EXPECT_EQ(res.status, 400);
  EXPECT_EQ(res.body, "{\"error\":\"this build can't sign in to Battle.net\"}\n");
  EXPECT_EQ(State()["bnet"]["mode"], "off");
}

TEST_F(BnetEndpointsTest, SignOutDeletesTheCacheTheLinksAndTheReads) {
  dir_.Write("settings/cache/bnet/item-25.img", kPng);
  // The saved file holds one record fetched now, so Load keeps it when the app is rebuilt.
  dir_.Write("settings/cache/bnet/armory.json",
             fmt::format(R"({{"account":[{{"name":"Thrall","slug":"thrall-whitemane","level":30}}],)"
                         R"("armory":{{"Thrall-Whitemane":{{"slug":"thrall-whitemane","region":"eu","render":true,)"
                         R"("avatar":false,"fetchedAt":{}}}}}}})",
                         std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count()));
  ASSERT_TRUE(store_->SetBnetLink("Thrall-Whitemane", "thrall-whitemane").ok());
  StopServer();
  // The rebuilt app loads armory.json from the cache folder at start.
  app_ = App::New("0.1.0-test", store_.get(), nullptr, advisor::ClaudeFactory);
  StartServer([this](int port) { return app_->Handler(port); });
  ASSERT_EQ(State()["bnet"]["armory"].size(), 1u);
  ASSERT_EQ(State()["bnet"]["characters"].size(), 1u);

  const auto res = PostJSON("/api/bnet/logout", "{}");
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "{\"ok\":true}\n");
  // The sign-out removes the whole bnet cache folder, the links and the records in memory, so the
  // icon route then finds nothing.
  EXPECT_FALSE(std::filesystem::exists(CacheDir()));
  EXPECT_TRUE(store_->BnetLinks().empty());
  const json::Json bnet = State()["bnet"];
  EXPECT_EQ(bnet["armory"], json::Json::object());
  EXPECT_EQ(bnet["characters"], json::Json::array());
  EXPECT_EQ(bnet["links"], json::Json::object());
  EXPECT_EQ(Get("/api/bnet/icon/item/25").status, 404);
}

}  // namespace
}  // namespace kv::app
