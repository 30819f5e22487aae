// Self-update of the Windows program under Wine: a copy of version 1.2.3 in
// a folder of its own finds 1.3.0 for windows-amd64 on a fake release host,
// installs it over its own running file when asked, shuts down and hands
// over to it; a new version that does not start is put back.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "base/atomic_file.h"
#include "base/folder_listing.h"
#include "base/wide_text.h"
#include "main/companion_process_windows.h"
#include "support/eventually.h"
#include "support/fake_release_host.h"
#include "support/local_server.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "update/build_settings.h"
#include "update/test_release.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using nlohmann::json;
using testing::Companion;
using testing::ScopedEnv;

// The test program made to report `version` (see versioned_main.cc).
std::string ProgramBytes(const std::string& version) {
  return update::testing::VersionedProgram(KV_VERSIONED_BINARY, version);
}

// Ends every process whose program lives in `folder`: the copies the
// program started are not the test's children.
void KillProgramsIn(const std::string& folder) {
  const std::wstring prefix = *SystemPath(folder) + L"\\";
  WindowsHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more; more = ::Process32NextW(snapshot.get(), &entry)) {
    WindowsHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                        entry.th32ProcessID));
    if (!process.ok()) continue;
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!::QueryFullProcessImageNameW(process.get(), 0, image.data(), &size)) continue;
    image.resize(size);
    if (ProgramPath(image).starts_with(ProgramPath(prefix))) {
      ::TerminateProcess(process.get(), 1);
      ::WaitForSingleObject(process.get(), 5000);
    }
  }
}

class SelfUpdateWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = testing::FreePort();
    program_ = dir_.path() + "/Wayloom Companion/korvel-companion.exe";
    ASSERT_TRUE(WriteFileAtomic(program_, ProgramBytes("1.2.3")).ok());
    ASSERT_TRUE(WriteFileAtomic(Settings() + "/settings.json",
                                json{{"port", port_}, {"autoAdvice", false}}.dump())
                    .ok());
  }
  void TearDown() override { KillProgramsIn(dir_.path() + "/Wayloom Companion"); }

  std::string Settings() const { return dir_.path() + "/settings"; }

  void Publish(const std::string& version, const std::string& bytes) {
    host_.Put("/download/korvel-companion.exe", bytes);
    const std::string manifest =
        json{{"version", version},
             {"notes", "A new route map."},
             {"files",
              {{update::BuiltIn().platform,
                {{"url", host_.url("/download/korvel-companion.exe")},
                 {"sha256", update::testing::Sha256Hex(bytes)},
                 {"size", bytes.size()}}}}}}
            .dump();
    host_.Put("/releases/latest.json", manifest);
    host_.Put("/releases/latest.json.sig", signer_.Sign(manifest));
  }

  std::string Token() const {
    auto text = ReadWholeFile(Settings() + "/settings.json");
    return text ? json::parse(*text, nullptr, false).value("token", "") : "";
  }
  // The dashboard state; an empty object while nothing answers.
  json State() const {
    auto res = testing::GetState(port_, Token());
    json state = res && res->status == 200 ? json::parse(res->body, nullptr, false) : json();
    return state.is_object() ? state : json::object();
  }
  std::string Offered() const {
    const json state = State();
    return state.contains("update") ? state["update"].value("version", "") : "";
  }

  // Starts 1.2.3, waits for the offer and installs it; the old copy then
  // hands over and ends.
  void Install() {
    process_.emplace(program_, dir_.path(), std::vector<std::string>{"-config", Settings(), "-no-browser"});
    ASSERT_TRUE(Eventually([&] { return Offered() == "1.3.0"; }, 30s))
        << process_->Errors();
    EXPECT_EQ(State()["version"], "1.2.3");
    auto res = http::Client().Do(Context::Background(),
                                 {.method = "POST",
                                  .url = fmt::format("http://127.0.0.1:{}/api/update", port_),
                                  .headers = {{"Cookie", std::string(app::kCookieName) + "=" + Token()}},
                                  .timeout = 60s});
    ASSERT_TRUE(res.ok()) << res.error().Text();
    ASSERT_EQ(res->status, 200) << res->body;
    EXPECT_EQ(res->body, "{\"version\":\"1.3.0\"}\n");
  }

  testing::TempDir dir_;
  update::testing::TestSigner signer_;
  testing::FakeReleaseHost host_;
  ScopedEnv release_host_{"KV_TEST_RELEASE_HOST", host_.url().c_str()};
  ScopedEnv update_key_{"KV_TEST_UPDATE_KEY", signer_.KeyText().c_str()};
  ScopedEnv loopback_only_{"KV_LOOPBACK_ONLY", "1"};
  int port_ = 0;
  std::string program_;
  std::optional<Companion> process_;
};

TEST_F(SelfUpdateWindowsTest, ThisBuildsDownloadsAreWindowsAmd64) {
  EXPECT_EQ(update::BuiltIn().platform, "windows-amd64");
}

TEST_F(SelfUpdateWindowsTest, RestartsIntoTheNewVersion) {
  const std::string fresh = ProgramBytes("1.3.0");
  Publish("1.3.0", fresh);
  Install();
  // The old copy shut down and handed over once the new one served.
  const auto ended = process_->Exited(90s);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(*ended, 0u) << process_->Errors();
  ASSERT_TRUE(Eventually([&] { return State()["version"] == "1.3.0"; }, 20s));
  EXPECT_EQ(*ReadWholeFile(program_), fresh);
  EXPECT_FALSE(State()["update"].contains("version"));  // nothing newer now
  // The previous version, which ran until the hand-over, goes at the latest
  // with the next start.
  if (auto old = ReadWholeFile(program_ + ".old")) {
    EXPECT_EQ(*old, ProgramBytes("1.2.3"));
  }
}

TEST_F(SelfUpdateWindowsTest, ANewVersionThatDoesNotStartIsPutBack) {
  const std::string before = *ReadWholeFile(program_);
  Publish("1.3.0", ProgramBytes("1.3.0 broken"));
  Install();
  const auto ended = process_->Exited(90s);
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(*ended, 0u) << process_->Errors();
  // The previous version serves again and has looked for releases.
  ASSERT_TRUE(Eventually([&] {
    json state = State();
    return state.value("version", "") == "1.2.3" && state.contains("update") && state["update"].contains("version");
  }, 60s)) << process_->Errors();
  EXPECT_EQ(*ReadWholeFile(program_), before);
  const json update = State()["update"];
  EXPECT_EQ(update["error"], "the new version didn't start, so the previous one was put back");
  EXPECT_FALSE(update.contains("applying"));
  EXPECT_EQ(update["version"], "1.3.0");
}

}  // namespace
}  // namespace kv
