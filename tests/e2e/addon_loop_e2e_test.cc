// The in-game loop with real programs on both sides: the addon's own Lua
// runs in lua5.1 against the game model and saves Wayloom.lua into a
// temporary game folder; the real companion answers through a fake AI
// vendor and writes Companion/Inbox.lua; the addon loads that file and its
// AI panel shows the advice.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/json_record.h"
#include "support/child_process.h"
#include "support/fake_anthropic.h"
#include "support/local_server.h"
#include "support/temp_dir.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using json::Json;
using testing::FakeAnthropic;

constexpr char kAddonDir[] = "wow/_classic_era_/Interface/AddOns/Wayloom";
constexpr char kSavedDir[] = "wow/_classic_era_/WTF/Account/ACCOUNT/Whitemane/Thrall/SavedVariables";

// Advice with a price the game must not show, and an answer for a question.
constexpr char kAdvice[] =
    R"({"headline":"Turn in at the Crossroads","steps":[)"
    R"({"kind":"turnin","text":"Turn in The Forgotten Pools","detail":"","questIDs":[870]},)"
    R"({"kind":"vendor","text":"Buy bags for $5","detail":"","questIDs":[]}],)"
    R"("tips":[{"kind":"gear","text":"Equip the boots"}],)"
    R"("skips":[],"answer":"Head north to Stonetalon."})";

class AddonLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KV_LUA51).ends_with("NOTFOUND")) GTEST_SKIP() << "lua5.1 is not installed";
    dir_.Write(std::string(kAddonDir) + "/Wayloom.toc", "## Version: 0.1.0\n");
    std::filesystem::create_directories(dir_.Join(kSavedDir));
    dir_.Write("settings/settings.json",
               Json{{"port", testing::FreePort()}, {"wowRoot", dir_.Join("wow")},
                    {"aiProvider", "anthropic"}, {"autoAdvice", false}}
                   .dump());
    fake_.SetDefault({.body = FakeAnthropic::Message(kAdvice)});
    process_ = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{KV_COMPANION_BINARY, "-config", dir_.Join("settings"), "-no-browser"},
        std::map<std::string, std::string>{{"HOME", dir_.path()},
                                           {"XDG_DATA_HOME", dir_.Join("data")},
                                           {"PATH", "/usr/bin:/bin"},
                                           {"TZ", "UTC"},
                                           {"ANTHROPIC_BASE_URL", fake_.url()},
                                           {"ANTHROPIC_API_KEY", "sk-ant-e2e-test-key-0001"}});
  }
  void TearDown() override {
    if (!process_) return;
    process_->Signal(SIGTERM);
    EXPECT_EQ(process_->Wait(10s), 0) << process_->Stderr();
  }

  // Plays one session of the game model (see tests/addon/game_session.lua)
  // and returns what it printed.
  std::string Play(const std::string& actions) {
    const std::string command = fmt::format(
        "'{}' '{}' --addon '{}' --saved '{}/Wayloom.lua' --inbox '{}/Companion/Inbox.lua' {} 2>&1",
        KV_LUA51, KV_GAME_SESSION, KV_ADDON_SOURCE, dir_.Join(kSavedDir), dir_.Join(kAddonDir), actions);
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << output;
    return output;
  }

  // The AI panel after a fresh UI load, once it is in `state` (or as it was
  // when 20 seconds have passed).
  std::string PanelIn(const std::string& state) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    std::string panel;
    do {
      panel = Play("login panel");
      if (panel.find("state=" + state + "\n") != std::string::npos) break;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < end);
    return panel;
  }

  testing::TempDir dir_;
  FakeAnthropic fake_;
  std::unique_ptr<testing::ChildProcess> process_;
};

TEST_F(AddonLoopTest, SyncAndAskBecomeAdviceInThePanel) {
  Play("login '/kv sync' logout");
  std::string panel = PanelIn("fresh");
  ASSERT_NE(panel.find("state=fresh\n"), std::string::npos) << panel << process_->Stdout();
  EXPECT_NE(panel.find("row=|cffffd100Turn in at the Crossroads|r\n"), std::string::npos) << panel;
  EXPECT_NE(panel.find("1. Turn in The Forgotten Pools"), std::string::npos) << panel;
  EXPECT_EQ(panel.find("$5"), std::string::npos) << panel;
  EXPECT_EQ(panel.find("A: "), std::string::npos) << panel;  // nobody asked
  EXPECT_NE(panel.find("button=Ask AI\n"), std::string::npos) << panel;
  EXPECT_EQ(fake_.RequestCount(), 1u);

  // A question: pending until the companion answers, then shown.
  Play("login '/kv ask Where should I go after the Barrens?' logout");
  panel = PanelIn("fresh");
  ASSERT_NE(panel.find("state=fresh\n"), std::string::npos) << panel << process_->Stdout();
  EXPECT_NE(panel.find("Q: |rWhere should I go after the Barrens?\n"), std::string::npos) << panel;
  EXPECT_NE(panel.find("A: |rHead north to Stonetalon.\n"), std::string::npos) << panel;
  EXPECT_EQ(fake_.RequestCount(), 2u);
}

}  // namespace
}  // namespace kv
