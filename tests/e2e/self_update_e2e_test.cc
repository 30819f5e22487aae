// Self-update with the real program: a copy of version 1.2.3 in a folder of
// its own finds 1.3.0 on a fake release host, installs it when asked, shuts
// down and hands over to it; a new version that does not start is put back.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/http_client.h"
#include "base/json_parse.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fake_release_host.h"
#include "support/local_server.h"
#include "support/temp_dir.h"
#include "update/test_release.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
namespace fs = std::filesystem;
using json::Json;

// The test program made to report `version` (see versioned_main.cc).
std::string ProgramBytes(const std::string& version) {
  return update::testing::VersionedProgram(KV_VERSIONED_BINARY, version);
}

class SelfUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = testing::FreePort();
    program_ = dir_.Write("app/korvel-companion", ProgramBytes("1.2.3"));
    ASSERT_EQ(::chmod(program_.c_str(), 0755), 0);
    dir_.Write("settings/settings.json", Json{{"port", port_}, {"autoAdvice", false}}.dump());
  }

  void TearDown() override {
    // The copies the program started are not this test's children.
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code ec;
      if (fs::read_symlink(entry.path() / "exe", ec).string().starts_with(dir_.Join("app/"))) {
        ::kill(std::stoi(entry.path().filename()), SIGKILL);
      }
    }
  }

  void Publish(const std::string& version, const std::string& bytes) {
    host_.Put("/download/korvel-companion", bytes);
    const std::string manifest = Json{{"version", version},
                                      {"notes", "A new route map."},
                                      {"files",
                                       {{"linux-amd64",
                                         {{"url", host_.url("/download/korvel-companion")},
                                          {"sha256", update::testing::Sha256Hex(bytes)},
                                          {"size", bytes.size()}}}}}}
                                     .dump();
    host_.Put("/releases/latest.json", manifest);
    host_.Put("/releases/latest.json.sig", signer_.Sign(manifest));
  }

  void Start() {
    process_ = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{program_, "-config", dir_.Join("settings"), "-no-browser"},
        std::map<std::string, std::string>{{"HOME", dir_.path()},
                                           {"PATH", "/usr/bin:/bin"},
                                           {"TZ", "UTC"},
                                           {"KV_TEST_RELEASE_HOST", host_.url()},
                                           {"KV_TEST_UPDATE_KEY", signer_.KeyText()}});
  }

  std::string Token() {
    auto settings = ReadWholeFile(dir_.Join("settings/settings.json"));
    auto parsed = settings ? json::Parse(*settings) : Result<Json>(Error("no settings"));
    return parsed && parsed->contains("token") ? (*parsed)["token"].get<std::string>() : "";
  }
  http::Request Request(const std::string& method, const std::string& path) {
    return {.method = method,
            .url = "http://127.0.0.1:" + std::to_string(port_) + path,
            .headers = {{"Cookie", "korvel_companion=" + Token()}},
            .timeout = 5s};
  }
  // The dashboard state; null while nothing answers.
  Json State() {
    auto res = client_.Do(Context::Background(), Request("GET", "/api/state"));
    if (!res || res->status != 200) return nullptr;
    return json::Parse(res->body).value_or(Json());
  }
  // Starts 1.2.3, waits for the offer and installs it; the old copy then
  // hands over and ends.
  void Install() {
    Start();
    ASSERT_TRUE(Eventually([&] { return State()["update"]["version"] == "1.3.0"; }, 20s))
        << process_->Stdout() << process_->Stderr();
    EXPECT_EQ(State()["version"], "1.2.3");
    auto res = client_.Do(Context::Background(), Request("POST", "/api/update"));
    ASSERT_TRUE(res.ok());
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->body, "{\"version\":\"1.3.0\"}\n");
  }

  testing::TempDir dir_;
  update::testing::TestSigner signer_;
  testing::FakeReleaseHost host_;
  http::Client client_;
  int port_ = 0;
  std::string program_;
  std::unique_ptr<testing::ChildProcess> process_;
};

TEST_F(SelfUpdateTest, RestartsIntoTheNewVersion) {
  const std::string fresh = ProgramBytes("1.3.0");
  Publish("1.3.0", fresh);
  Install();
  // The old copy shut down and handed over once the new one served.
  EXPECT_EQ(process_->Wait(60s), 0) << process_->Stdout() << process_->Stderr();
  ASSERT_TRUE(Eventually([&] { return State()["version"] == "1.3.0"; }, 20s));
  EXPECT_EQ(*ReadWholeFile(program_), fresh);
  EXPECT_FALSE(State()["update"].contains("version"));  // nothing newer now
  // The new copy's check removed the previous version.
  EXPECT_TRUE(Eventually([&] { return !fs::exists(program_ + ".old"); }, 10s));
}

TEST_F(SelfUpdateTest, ANewVersionThatDoesNotStartIsPutBack) {
  const std::string before = *ReadWholeFile(program_);
  Publish("1.3.0", ProgramBytes("1.3.0 broken"));
  Install();
  EXPECT_EQ(process_->Wait(60s), 0) << process_->Stdout() << process_->Stderr();
  // The previous version serves again and has looked for releases.
  ASSERT_TRUE(Eventually([&] {
    Json state = State();
    return state["version"] == "1.2.3" && state["update"].contains("version");
  }, 30s)) << process_->Stderr();
  EXPECT_EQ(*ReadWholeFile(program_), before);
  const Json update = State()["update"];
  EXPECT_EQ(update["error"], "the new version didn't start, so the previous one was put back");
  EXPECT_FALSE(update.contains("applying"));
  EXPECT_EQ(update["version"], "1.3.0");  // offered again: the banner's "Try again"
}

}  // namespace
}  // namespace kv
