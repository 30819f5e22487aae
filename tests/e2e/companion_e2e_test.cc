// The whole in-game loop with the real program: a save in the game folder
// asking for advice ("sync") becomes Companion/Inbox.lua, which the game's
// Lua loads; the dashboard sees the same advice.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/http_client.h"
#include "base/json_record.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/fake_anthropic.h"
#include "support/local_server.h"
#include "support/lua_canon.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using json::Json;
using testing::FakeAnthropic;

constexpr char kSaved[] =
    "wow/_classic_era_/WTF/Account/ACCOUNT/Whitemane/Thrall/SavedVariables/Wayloom.lua";
constexpr char kInbox[] = "wow/_classic_era_/Interface/AddOns/Wayloom/Companion/Inbox.lua";

// Advice with one step and one tip the game must not show.
constexpr char kAdvice[] =
    R"({"headline":"Turn in at the Crossroads","steps":[)"
    R"({"kind":"turnin","text":"Turn in The Forgotten Pools","detail":"","questIDs":[870]},)"
    R"({"kind":"vendor","text":"Buy bags for $5","detail":"","questIDs":[]}],)"
    R"("tips":[{"kind":"gear","text":"Equip the boots"},{"kind":"general","text":"Go premium"}],)"
    R"("skips":[],"answer":""})";

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class CompanionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = testing::FreePort();
    dir_.Write("wow/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1.2.0\n");
    dir_.Write("settings/settings.json",
               Json{{"port", port_}, {"wowRoot", dir_.Join("wow")}, {"aiProvider", "anthropic"},
                    {"autoAdvice", false}}
                   .dump());
    fake_.SetDefault({.body = FakeAnthropic::Message(kAdvice)});
  }

  void Start(bool with_key = true) {
    std::map<std::string, std::string> env = {{"HOME", dir_.path()},
                                              {"XDG_DATA_HOME", dir_.Join("data")},
                                              {"PATH", "/usr/bin:/bin"},
                                              {"TZ", "UTC"},
                                              {"ANTHROPIC_BASE_URL", fake_.url()}};
    if (with_key) env["ANTHROPIC_API_KEY"] = "sk-ant-e2e-test-key-0001";
    process_ = std::make_unique<testing::ChildProcess>(
        std::vector<std::string>{KV_COMPANION_BINARY, "-config", dir_.Join("settings"),
                                 "-no-browser"},
        env);
    ASSERT_TRUE(Eventually([&] { return State().is_object(); }, 10s)) << process_->Stderr();
  }
  void Stop() {
    process_->Signal(SIGTERM);
    EXPECT_EQ(process_->Wait(10s), 0) << process_->Stderr();
  }

  // The dashboard state, fetched with the dashboard's token cookie; null
  // while the program does not answer.
  Json State() {
    auto settings = ReadWholeFile(dir_.Join("settings/settings.json"));
    if (!settings) return nullptr;
    auto parsed = json::Parse(*settings);
    if (!parsed || !parsed->contains("token")) return nullptr;
    const std::string token = (*parsed)["token"].get<std::string>();
    auto res = http::Client().Do(
        Context::Background(),
        {.url = fmt::format("http://127.0.0.1:{}/api/state", port_),
         .headers = {{"Cookie", "korvel_companion=" + token}},
         .timeout = 2s});
    if (!res.ok() || res->status != 200) return nullptr;
    auto state = json::Parse(res->body);
    return state ? *state : nullptr;
  }
  Json Character(const std::string& key) {
    Json state = State();
    if (!state.is_object()) return nullptr;
    for (const Json& character : state["characters"]) {
      if (character["key"] == key) return character;
    }
    return nullptr;
  }

  static bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return testing::Eventually(done, limit, 20ms);
  }

  // A save of Thrall-Whitemane in the game's format.
  void Save(int seq, int request_seq, const std::string& reason, int64_t saved_at) {
    dir_.Write(kSaved, testing::SavedVariablesText(
                           testing::SampleSync(seq, request_seq, reason, saved_at)));
  }

  // The inbox file's advice for Thrall once it answers `seq`; null on time-out.
  Json InboxFor(int seq) {
    Json found;
    Eventually(
        [&] {
          Json character = Character("Thrall-Whitemane");
          if (!character.is_object() || !character.contains("inbox") ||
              character["inbox"]["basedOnSeq"] != seq || !std::filesystem::exists(dir_.Join(kInbox))) {
            return false;
          }
          found = character["inbox"];
          return true;
        },
        10s);
    return found;
  }

  // What the game's Lua holds in ns.companionInbox after loading the inbox
  // file, canonically.
  std::string LoadedInLua() {
    const std::string copy = dir_.Write("lua/Inbox.lua", *ReadWholeFile(dir_.Join(kInbox)));
    const std::string command = fmt::format("'{}' '{}' inbox '{}'", KV_LUA51, KV_SV_WRITER, copy);
    EXPECT_EQ(std::system(command.c_str()), 0);
    return testing::ReadFileBytes(copy + ".dump");
  }

  testing::TempDir dir_;
  FakeAnthropic fake_;
  int port_ = 0;
  std::unique_ptr<testing::ChildProcess> process_;
};

TEST_F(CompanionTest, SyncSaveBecomesAdviceInTheGame) {
  if (std::string(KV_LUA51).ends_with("NOTFOUND")) GTEST_SKIP() << "lua5.1 is not installed";
  // A hostile file of another character disturbs nothing.
  dir_.Write("wow/_classic_era_/WTF/Account/ACCOUNT/Whitemane/Rexxar/SavedVariables/Wayloom.lua",
             "KorvelSync = " + std::string(100000, '{'));
  Save(4, 0, "load", NowSeconds() - 60);
  Start();
  ASSERT_TRUE(Eventually([&] { return Character("Thrall-Whitemane").is_object(); }, 10s));
  Save(5, 5, "sync", NowSeconds());

  Json inbox = InboxFor(5);
  ASSERT_TRUE(inbox.is_object()) << process_->Stdout() << process_->Stderr();
  EXPECT_EQ(fake_.RequestCount(), 1u);
  EXPECT_EQ(Character("Thrall-Whitemane")["snapshot"]["requestSeq"], 5);
  // The dashboard keeps the whole advice ...
  ASSERT_EQ(inbox["steps"].size(), 2u);
  ASSERT_EQ(inbox["tips"].size(), 2u);
  EXPECT_EQ(inbox["source"], "Claude");
  // ... the game gets it without the price and the premium tip, and loads
  // exactly that.
  Json game = inbox;
  game["steps"].erase(1);
  game["tips"].erase(1);
  EXPECT_EQ(LoadedInLua(),
            "companionInbox=" +
                testing::CanonJson(Json{{"characters", {{"Thrall-Whitemane", game}}},
                                        {"contract", 1}}) +
                "\n");
  const std::string text = *ReadWholeFile(dir_.Join(kInbox));
  EXPECT_EQ(text.find("$5"), std::string::npos);
  EXPECT_EQ(text.find("premium"), std::string::npos);

  // A request 20 minutes old is passed over.
  Save(6, 6, "sync", NowSeconds() - 20 * 60);
  ASSERT_TRUE(Eventually(
      [&] { return Character("Thrall-Whitemane")["snapshot"]["seq"] == 6; }, 10s));
  EXPECT_EQ(fake_.RequestCount(), 1u);
  EXPECT_EQ(Character("Thrall-Whitemane")["inbox"]["basedOnSeq"], 5);

  // After a restart, with the save gone, state.json brings the advice back.
  Stop();
  std::filesystem::remove(dir_.Join(kSaved));
  Start();
  Json again = Character("Thrall-Whitemane");
  ASSERT_TRUE(again.is_object());
  EXPECT_FALSE(again.contains("snapshot"));
  EXPECT_EQ(again["inbox"], inbox);
  EXPECT_EQ(fake_.RequestCount(), 1u);
  Stop();
}

TEST_F(CompanionTest, WithoutAKeyTheGameLearnsWhy) {
  Save(3, 3, "sync", NowSeconds());
  Start(/*with_key=*/false);
  Json inbox = InboxFor(3);
  ASSERT_TRUE(inbox.is_object()) << process_->Stdout();
  EXPECT_EQ(inbox["status"], "error");
  EXPECT_EQ(inbox["error"], "add your Claude (Anthropic) API key in Wayloom Companion's Settings");
  const std::string text = *ReadWholeFile(dir_.Join(kInbox));
  EXPECT_NE(text.find("add your Claude (Anthropic) API key"), std::string::npos);
  EXPECT_EQ(fake_.RequestCount(), 0u);
  Stop();
}

}  // namespace
}  // namespace kv
