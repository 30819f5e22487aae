// Self-update through the dashboard: a fake release host on 127.0.0.1
// serves a manifest signed with a key made for the test; the core offers it,
// installs it over a program file in the test's folder and restarts, or
// refuses and says why.
#include <atomic>
#include <future>

#include "app/app_server_test_fixture.h"
#include "base/atomic_file.h"
#include "base/json_parse.h"
#include "support/fake_release_host.h"
#include "support/scoped_env.h"
#include "update/test_release.h"

namespace kv::app {
namespace {

using testing::FakeReleaseHost;
using update::testing::Sha256Hex;
using update::testing::TestSigner;

// Each test starts the core with one install kind and a fake release host, then drives it over
// HTTP; restarts are counted instead of performed.
class UpdateEndpointsTest : public AppServerTest {
 protected:
  // The bytes of a test program, read once here, are what the release host serves as the new
  // version.
  UpdateEndpointsTest() : new_program_(*ReadWholeFile(KV_UPDATE_TEST_PROGRAM)) {}

  // Runs the core as a copy of version 1.2.3 installed as `kind`, with the
  // release host offering 1.3.0.
  void Start(platform::InstallKind kind, const std::string& sha256 = "") {
    // The running program is a short text file, so tests can tell whether it was replaced and what
    // went to program_ + ".old".
    program_ = dir_.Write("app/korvel-companion", "the running version");
    host_.Put("/download/korvel-companion", new_program_);
    // The manifest is written by hand: a given sha256 replaces the real digest so the download
    // fails its check, while the size stays the real one.
    const std::string manifest =
        R"({"version":"1.3.0","notes":"Faster route map.","addon":"2.4.0","files":{"linux-amd64":{"url":")" +
        host_.url("/download/korvel-companion") + R"(","sha256":")" +
        (sha256.empty() ? Sha256Hex(new_program_) : sha256) + R"(","size":)" +
        std::to_string(new_program_.size()) + "}}}";
    host_.Put("/releases/latest.json", manifest);
    // The signature covers the manifest exactly as served, made with the key the updater is given
    // below.
    host_.Put("/releases/latest.json.sig", signer_.Sign(manifest));
    App::SelfUpdate setup;
    setup.updater.settings = {.release_host = host_.url(), .key = signer_.KeyText(), .platform = "linux-amd64"};
    setup.updater.current_version = "1.2.3";
    setup.updater.loopback_http = update::LoopbackHttp::kAllow;
    setup.updater.timeout = 30s;
    setup.program = program_;
    setup.kind = kind;
    app_->SetSelfUpdate(std::move(setup));
    // Set before Run starts; the core calls Restart after the install's answer and a 500 ms pause,
    // so the test only counts calls.
    app_->Restart = [this] { ++restarts_; };
    running_ = std::thread([this] { app_->Run(run_); });
  }

  // Reads the `update` entry of GET /api/state with the dashboard cookie; a body that fails to
  // parse gives an empty value instead of an error.
  json::Json Update() {
    const auto res = Send({.url = Url("/api/state"), .headers = {{"Cookie", Cookie()}}});
    return json::Parse(res.body).value_or(json::Json())["update"];
  }
  // Polls up to 500 times every 20 ms, about 10 s, because the core's first check runs on its own
  // thread after start.
  bool WaitForOffer() {
    for (int i = 0; i < 500; ++i) {
      if (Update().contains("version")) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  bool Logged(const std::string& text) {
    for (const auto& line : app_->state(port_).log) {
      if (line.text == text) return true;
    }
    return false;
  }

  // The served program says it is the offered version.
  testing::ScopedEnv reported_{"KV_TEST_REPORTED_VERSION", "1.3.0"};
  TestSigner signer_;
  FakeReleaseHost host_;
  const std::string new_program_;
  std::string program_;
  // Atomic because Restart runs on the core's task thread while the test reads the count.
  std::atomic<int> restarts_{0};
};

TEST_F(UpdateEndpointsTest, OffersTheSignedReleaseInstallsItAndRestarts) {
  // What an earlier update leaves behind, a backup and a half-written download, which the first
  // check removes.
  dir_.Write("app/korvel-companion.old", "left by the last update");
  dir_.Write("app/.korvel-update-x1y2z3", "half a download");
  Start(platform::InstallKind::kOwnFolder);
  ASSERT_TRUE(WaitForOffer());
  // applying and error are absent because they are omitted when false or empty.
  EXPECT_EQ(Update(), json::Parse(R"({"enabled":true,"kind":"folder","version":"1.3.0",
                                      "notes":"Faster route map.","addon":"2.4.0"})").value());
  EXPECT_TRUE(Logged("Wayloom Companion 1.3.0 is available."));
  // The check removed what the last update left.
  EXPECT_FALSE(std::filesystem::exists(program_ + ".old"));
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("app/.korvel-update-x1y2z3")));

  const auto res = Post("/api/update", "");
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.body, "{\"version\":\"1.3.0\"}\n");
  // The install put the served bytes in place and kept the running file as program_ + ".old".
  EXPECT_EQ(*ReadWholeFile(program_), new_program_);
  EXPECT_EQ(*ReadWholeFile(program_ + ".old"), "the running version");
  EXPECT_TRUE(Logged("Updated to 1.3.0. Restarting."));
  // applying stays true after a success, for as long as this process runs.
  EXPECT_EQ(Update()["applying"], true);
  // Waits up to about 5 s for the restart, which follows the answer after a 500 ms pause.
  for (int i = 0; i < 250 && restarts_ == 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(restarts_, 1);
}

TEST_F(UpdateEndpointsTest, TwoQuickInstallsGiveOneAlreadyUpdating) {
  Start(platform::InstallKind::kOwnFolder);
  ASSERT_TRUE(WaitForOffer());
  // Hold stalls the download, so the first install is still running when the second request
  // arrives; arrived fires once the request reaches the host.
  auto arrived = host_.Hold("/download/korvel-companion");
  auto first = std::async(std::launch::async, [this] { return Post("/api/update", ""); });
  arrived.wait();
  // The second request finds applying set and gets 409 at once, before any download.
  const auto second = Post("/api/update", "");
  EXPECT_EQ(Update()["applying"], true);
  host_.Open();
  EXPECT_EQ(second.status, 409);
  EXPECT_EQ(second.body, "{\"error\":\"already updating\"}\n");
  EXPECT_EQ(first.get().status, 200);
}

TEST_F(UpdateEndpointsTest, ABadChecksumKeepsTheProgramAndShowsTheError) {
  // A digest of 64 'a' characters can't match the served program, so Apply rejects the download.
  Start(platform::InstallKind::kOwnFolder, std::string(64, 'a'));
  ASSERT_TRUE(WaitForOffer());
  const std::string why = "update download doesn't match its checksum: not installed";
  for (int attempt = 0; attempt < 2; ++attempt) {  // the banner's "Try again" meets the same answer
    const auto res = Post("/api/update", "");
    EXPECT_EQ(res.status, 502);
    EXPECT_EQ(res.body, "{\"error\":\"" + why + "\"}\n");
  }
  EXPECT_EQ(*ReadWholeFile(program_), "the running version");
  // No backup is made when the check fails, so the program is untouched.
  EXPECT_FALSE(std::filesystem::exists(program_ + ".old"));
  const auto shown = Update();
  EXPECT_EQ(shown["error"], why);
  // The failure clears applying, which lets the retry reach Apply again instead of getting already
  // updating.
  EXPECT_FALSE(shown.contains("applying"));
  EXPECT_TRUE(Logged("Update failed: " + why));
  // Longer than the 500 ms restart pause, so any restart scheduled here would have been counted.
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(restarts_, 0);
}

TEST_F(UpdateEndpointsTest, APackagesCopyNamesTheOfferButNeverInstallsIt) {
  Start(platform::InstallKind::kPackage);
  ASSERT_TRUE(WaitForOffer());
  EXPECT_EQ(Update(), json::Parse(R"({"enabled":true,"kind":"package","version":"1.3.0",
                                      "notes":"Faster route map.","addon":"2.4.0"})").value());
  const auto res = Post("/api/update", "");
  EXPECT_EQ(res.status, 409);
  EXPECT_EQ(res.body, "{\"error\":\"this copy is updated by your package manager, not by itself\"}\n");
  EXPECT_EQ(*ReadWholeFile(program_), "the running version");
  // The refusal happens before Apply, so the download is never requested.
  EXPECT_EQ(host_.Requests("/download/korvel-companion"), 0);
}

TEST_F(UpdateEndpointsTest, ABuildFoldersCopyNeverLooksForReleases) {
  Start(platform::InstallKind::kBuildFolder);
  // Gives a check time to happen; none may reach the host for this install kind.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(host_.Requests("/releases/latest.json"), 0);
  EXPECT_EQ(Update(), json::Parse(R"({"enabled":false,"kind":"build"})").value());
  const auto res = Post("/api/update", "");
  EXPECT_EQ(res.status, 409);
  // With no offer, the first refusal applies before the install kind is looked at.
  EXPECT_EQ(res.body, "{\"error\":\"no update to install\"}\n");
  EXPECT_EQ(*ReadWholeFile(program_), "the running version");
}

TEST_F(UpdateEndpointsTest, AVersionPutBackAfterItFailedToStartIsShownUntilTheNextInstall) {
  Start(platform::InstallKind::kOwnFolder);
  ASSERT_TRUE(WaitForOffer());
  const std::string why = "Wayloom Companion 1.3.0 didn't start, so 1.2.3 was put back";
  // Called as the restarted copy would call it after putting the old version back.
  app_->UpdateRolledBack(why);
  EXPECT_EQ(Update()["error"], why);
  EXPECT_FALSE(Update().contains("applying"));
  EXPECT_TRUE(Logged("Update failed: " + why));
  ASSERT_EQ(Post("/api/update", "").status, 200);
  // Starting an install clears restart_error, and the success leaves error empty.
  EXPECT_FALSE(Update().contains("error"));
}

}  // namespace
}  // namespace kv::app
