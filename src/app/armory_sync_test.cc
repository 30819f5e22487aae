// The armory sync against fakes of the Profile API and the image host: a
// read stores its record, its pictures and armory.json; a sign-out while a
// read waits for a picture leaves nothing of it behind.
#include <filesystem>

#include "app/app_server_test_fixture.h"
#include "support/fake_image_host.h"
#include "support/fake_profile_api.h"

namespace kv::app {
namespace {

class ArmorySyncTest : public AppServerTest {
 protected:
  void SetUp() override {
    AppServerTest::SetUp();
    StopServer();
    api_.AcceptToken("user-token");
    api_.Serve("/profile/wow/character/whitemane/thrall",
               R"({"name":"Thrall","level":24,"character_class":{"name":"Shaman"},"equipped_item_level":27})");
    api_.Serve("/profile/wow/character/whitemane/thrall/equipment",
               R"({"equipped_items":[{"item":{"id":1482},"slot":{"type":"MAIN_HAND"},"quality":{"type":"RARE"},"name":"Shadowfang"}]})");
    api_.Serve("/profile/wow/character/whitemane/thrall/statistics", R"({"health":612})");
    api_.Serve("/profile/wow/character/whitemane/thrall/character-media",
               R"({"assets":[{"key":"main-raw","value":")" + images_.url("/render.png") + R"("}]})");
    api_.Serve("/data/wow/media/item/1482", R"({"assets":[{"key":"icon","value":")" + images_.url("/icon.png") + R"("}]})");
    auto picture = testing::FakeImageHost::Picture(testing::FakeImageHost::Png());
    picture.delay = 1500ms;  // long enough to sign out meanwhile
    images_.SetDefault(picture);

    bnet::Connection::Options options;
    options.credentials.broker = "http://127.0.0.1:9";  // "server" mode; never called here
    options.endpoints.api_host = api_.url();
    options.endpoints.image_domains = {"127.0.0.1"};
    options.endpoints.image_scheme = "http";
    options.endpoints.image_port = images_.port();
    ASSERT_TRUE(store_->SetBnetToken("user-token", std::chrono::system_clock::now() + std::chrono::hours(1)).ok());
    app_ = App::New("0.1.0-test", store_.get(), nullptr, advisor::ClaudeFactory, options);
    StartServer([this](int port) { return app_->Handler(port); });
  }

  json::Json Bnet() { return json::ToJson(app_->state(port_).bnet); }
  bool Reading() { return Bnet().contains("syncing"); }
  std::string CacheFile(const std::string& name) { return store_->CacheDir() + "/bnet/" + name; }
  template <class F>
  bool WaitFor(F done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(25ms);
    }
    return false;
  }

  testing::FakeProfileApi api_{"classic1x", "us"};
  testing::FakeImageHost images_;
};

TEST_F(ArmorySyncTest, AReadStoresItsRecordPicturesAndFile) {
  ASSERT_EQ(PostJSON("/api/bnet/link", R"({"key":"Thrall-Whitemane","slug":"thrall-whitemane"})").status, 200);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(CacheFile("armory.json")) && !Reading(); }));
  const json::Json record = Bnet()["armory"]["Thrall-Whitemane"];
  EXPECT_EQ(record["profile"]["name"], "Thrall");
  EXPECT_EQ(record["equipment"].size(), 1u);
  EXPECT_EQ(record["render"], true);
  EXPECT_TRUE(std::filesystem::exists(CacheFile("render-thrall-whitemane.img")));
  EXPECT_TRUE(std::filesystem::exists(CacheFile("item-1482.img")));
}

TEST_F(ArmorySyncTest, ASignOutDuringAReadLeavesNothingOfIt) {
  ASSERT_EQ(PostJSON("/api/bnet/link", R"({"key":"Thrall-Whitemane","slug":"thrall-whitemane"})").status, 200);
  // The read waits for the render picture.
  ASSERT_TRUE(WaitFor([&] { return !images_.Requests().empty(); }));
  ASSERT_TRUE(Reading());
  ASSERT_EQ(PostJSON("/api/bnet/logout", "{}").status, 200);
  ASSERT_TRUE(WaitFor([&] { return !Reading(); }));
  std::this_thread::sleep_for(1800ms);  // past the picture's answer
  EXPECT_FALSE(std::filesystem::exists(store_->CacheDir() + "/bnet"));
  EXPECT_EQ(Bnet()["armory"], json::Json::object());
  EXPECT_TRUE(store_->BnetLinks().empty());
}

}  // namespace
}  // namespace kv::app
