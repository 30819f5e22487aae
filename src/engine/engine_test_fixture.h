// A game folder with one flavour and the addon installed, saved-variables
// files written in the game's style, a clock the test moves, the activity
// log collected, and a fake Anthropic API behind the real Claude provider:
// the setting every engine test starts from.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "advisor/claude.h"
#include "base/atomic_file.h"
#include "engine/engine.h"
#include "support/fake_anthropic.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"
#include "wow/install.h"

namespace kv::engine {

// Advice as the model returns it, naming quest 870 of the test character.
inline constexpr char kAdviceJSON[] =
    R"({"headline":"Turn in at the Crossroads","steps":[{"kind":"turnin",)"
    R"("text":"Turn in The Forgotten Pools","detail":"","questIDs":[870]}],)"
    R"("tips":[{"kind":"gear","text":"Equip the boots"}],"skips":[],"answer":""})";

class EngineFixture : public ::testing::Test {
 protected:
  using Seconds = std::chrono::seconds;

  EngineFixture() {
    dir_.Write("wow/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1.2.0\n");
    fake_.SetDefault({.body = testing::FakeAnthropic::Message(kAdviceJSON)});
  }
  ~EngineFixture() override {
    if (engine_) engine_->Wait();
  }

  std::string Root() const { return dir_.Join("wow"); }
  std::string FlavorDir() const { return dir_.Join("wow/_classic_era_"); }
  std::string InboxPath() const {
    return FlavorDir() + "/Interface/AddOns/Wayloom/Companion/Inbox.lua";
  }
  std::string StatePath() const { return dir_.Join("state.json"); }

  SystemTime Now() const { return SystemTime(std::chrono::nanoseconds(clock_ns_.load())); }
  int64_t NowSeconds() const {
    return std::chrono::duration_cast<Seconds>(Now().time_since_epoch()).count();
  }
  void Advance(std::chrono::nanoseconds by) { clock_ns_ += by.count(); }

  Options MakeOptions() {
    Options options;
    options.install = [this] { return wow::Inspect(Root()); };
    options.provider = [this]() -> Result<std::shared_ptr<advisor::Provider>> {
      if (no_provider_) return *no_provider_;
      advisor::AnthropicOptions client;
      client.base_url = fake_.url();
      client.initial_backoff = std::chrono::milliseconds(1);
      client.max_backoff = std::chrono::milliseconds(4);
      return std::shared_ptr<advisor::Provider>(
          advisor::NewClaude("sk-ant-test", "claude-sonnet-5-5", "low", client));
    };
    options.autoAdvice = [this] { return auto_advice_.load(); };
    options.statePath = StatePath();
    options.version = "0.7.1";
    options.logf = [this](std::string line) {
      std::scoped_lock lock(log_mu_);
      log_.push_back(std::move(line));
    };
    options.now = [this] { return Now(); };
    options.zone = Zone::kUtc;
    return options;
  }
  Engine& Start() {
    engine_ = std::make_unique<Engine>(MakeOptions());
    return *engine_;
  }
  // Scans once and waits for the advice it started.
  void ScanAndWait() {
    engine_->Scan(Context::Background());
    engine_->Wait();
  }

  // The addon's table for one save of Thrall-Whitemane (or `key`).
  json::Json Sync(int seq, int request_seq, const std::string& reason, int64_t saved_at,
                  int level = 20, const std::string& key = "Thrall-Whitemane") const {
    return testing::SampleSync(seq, request_seq, reason, saved_at, level, key);
  }
  // Writes a character's saved-variables file with a modification time a
  // second before the clock, so the scan takes it at once.
  std::string WriteSave(const json::Json& sync, const std::string& character = "Thrall",
                        const std::string& realm = "Whitemane") {
    return WriteFile(character, realm, testing::SavedVariablesText(sync));
  }
  std::string WriteFile(const std::string& character, const std::string& realm,
                        const std::string& text, std::chrono::milliseconds age = Seconds(1)) {
    const std::string path = dir_.Write("wow/_classic_era_/WTF/Account/ACCOUNT/" + realm + "/" +
                                            character + "/SavedVariables/Wayloom.lua",
                                        text);
    SetModTime(path, Now() - age);
    return path;
  }
  static void SetModTime(const std::string& path, SystemTime when) {
    const auto since = when.time_since_epoch();
    std::filesystem::last_write_time(
        path, std::filesystem::file_time_type::clock::from_sys(
                  std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>(
                      std::chrono::duration_cast<std::chrono::nanoseconds>(since))));
  }

  std::vector<std::string> Log() {
    std::scoped_lock lock(log_mu_);
    return log_;
  }
  bool Logged(const std::string& line) {
    auto lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  std::optional<Character> Find(const std::string& key) {
    for (auto& character : engine_->Characters()) {
      if (character.key == key) return character;
    }
    return std::nullopt;
  }
  std::string InboxText() const {
    auto text = ReadWholeFile(InboxPath());
    return text ? *text : "";
  }

  testing::TempDir dir_;
  testing::FakeAnthropic fake_;
  std::atomic<int64_t> clock_ns_{
      std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::system_clock::now().time_since_epoch())
          .count()};
  std::atomic<bool> auto_advice_{false};
  std::optional<Error> no_provider_;
  std::mutex log_mu_;
  std::vector<std::string> log_;  // guarded by log_mu_
  std::unique_ptr<Engine> engine_;
};

}  // namespace kv::engine
