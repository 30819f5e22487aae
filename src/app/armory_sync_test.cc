// The armory sync against fakes of the Profile API and the image host: a
// read stores its record, its pictures and armory.json; a sign-out while a
// read waits for a picture leaves nothing of it behind.
#include <filesystem>

#include "app/app_server_test_fixture.h"
#include "support/fake_image_host.h"
#include "support/fake_profile_api.h"
#include "support/saved_variables.h"

namespace kv::app {
namespace {

// Runs the app against a fake Profile API and a fake image host with a stored user token, so reads
// go through the real sync code.
class ArmorySyncTest : public AppServerTest {
 protected:
  void SetUp() override {
    AppServerTest::SetUp();
    // The fixture's server is stopped so the app can be rebuilt with endpoints aimed at the fakes.
    StopServer();
    api_.AcceptToken("user-token");
    // One character, thrall on whitemane, with a profile, one item, statistics and a main-raw
    // render.
    api_.Serve("/profile/wow/character/whitemane/thrall",
               R"({"name":"Thrall","level":24,"character_class":{"name":"Shaman"},"equipped_item_level":27})");
    api_.Serve("/profile/wow/character/whitemane/thrall/equipment",
               R"({"equipped_items":[{"item":{"id":1482},"slot":{"type":"MAIN_HAND"},"quality":{"type":"RARE"},"name":"Shadowfang"}]})");
    api_.Serve("/profile/wow/character/whitemane/thrall/statistics", R"({"health":612})");
    api_.Serve("/profile/wow/character/whitemane/thrall/character-media",
               R"({"assets":[{"key":"main-raw","value":")" + images_.url("/render.png") + R"("}]})");
    // The account list holds a single Thrall, the only name candidate for automatic linking.
    api_.Serve("/profile/user/wow",
               R"({"wow_accounts":[{"characters":[{"character":{"href":")" + api_.url("/profile/wow/character/whitemane/thrall") +
                   R"("},"name":"Thrall","level":24}]}]})");
    // The icon media of the one equipped item, so the icon prefetch writes item-1482.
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
    // The token must be the one api_ accepts, and it has to be stored before App::New builds the
    // app.
    ASSERT_TRUE(store_->SetBnetToken("user-token", std::chrono::system_clock::now() + std::chrono::hours(1)).ok());
    app_ = App::New("0.1.0-test", store_.get(), nullptr, advisor::ClaudeFactory, options);
    StartServer([this](int port) { return app_->Handler(port); });
  }

  // The bnet part of the dashboard state as JSON; syncing is absent while no read is marked.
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

TEST_F(ArmorySyncTest, AutomaticLinkingNeverReplacesThePlayersLink) {
  // A game character for the engine to watch.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // A saved variables file under the game folder gives the engine one character, keyed
  // Thrall-Whitemane.
  dir_.Write("wow/_classic_era_/WTF/Account/ACCOUNT/Whitemane/Thrall/SavedVariables/Wayloom.lua",
             testing::SavedVariablesText(testing::SampleSync(3, 0, "load", now)));
  ASSERT_TRUE(store_->Update([&](config::Settings& s) { s.wowRoot = dir_.Join("wow"); }).ok());
  Context run = Context::Background().WithCancel();
  std::thread running([&] { app_->Run(run); });
  ASSERT_TRUE(WaitFor([&] { return !app_->Engine->Characters().empty(); }));

  // Unlinked: the account's one Thrall is linked.
  ASSERT_EQ(PostJSON("/api/bnet/sync", "{}").status, 200);
  ASSERT_TRUE(WaitFor([&] { return store_->BnetLinks().contains("Thrall-Whitemane"); }));
  EXPECT_EQ(store_->BnetLinks().at("Thrall-Whitemane"), "thrall-whitemane");
  ASSERT_TRUE(WaitFor([&] { return Bnet()["armory"].contains("Thrall-Whitemane") && !Reading(); }));

  // The player's own choice stays, even one Battle.net doesn't know.
  ASSERT_EQ(PostJSON("/api/bnet/link", R"({"key":"Thrall-Whitemane","slug":"thrall-stormrage"})").status, 200);
  ASSERT_TRUE(WaitFor([&] { return Bnet()["armory"]["Thrall-Whitemane"]["slug"] == "thrall-stormrage" && !Reading(); }));
  ASSERT_EQ(PostJSON("/api/bnet/sync", "{}").status, 200);
  // The pause lets the refresh mark its read before the wait for the read to end begins.
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(WaitFor([&] { return !Reading(); }));
  // The refresh ran automatic linking again, and the player's link still stands.
  EXPECT_EQ(store_->BnetLinks().at("Thrall-Whitemane"), "thrall-stormrage");
  EXPECT_EQ(Bnet()["armory"]["Thrall-Whitemane"]["error"],
            "Battle.net doesn't list this character yet. Forever characters appear from level 10, after you log out once.");
  run.Cancel();
  running.join();
}

TEST_F(ArmorySyncTest, AReadStoresItsRecordPicturesAndFile) {
  // Linking alone starts a read; armory.json appears only after that read's save.
  ASSERT_EQ(PostJSON("/api/bnet/link", R"({"key":"Thrall-Whitemane","slug":"thrall-whitemane"})").status, 200);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(CacheFile("armory.json")) && !Reading(); }));
  const json::Json record = Bnet()["armory"]["Thrall-Whitemane"];
  EXPECT_EQ(record["profile"]["name"], "Thrall");
  EXPECT_EQ(record["equipment"].size(), 1u);
  EXPECT_EQ(record["render"], true);
  // The cache names its files after the picture name plus .img, and item icons as item- followed
  // by the ID.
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
  // Waits past the delayed picture, so any late write would show; the cache folder, the records
  // and the links must all be gone.
  std::this_thread::sleep_for(1800ms);  // past the picture's answer
  EXPECT_FALSE(std::filesystem::exists(store_->CacheDir() + "/bnet"));
  EXPECT_EQ(Bnet()["armory"], json::Json::object());
  EXPECT_TRUE(store_->BnetLinks().empty());
}

}  // namespace
}  // namespace kv::app
