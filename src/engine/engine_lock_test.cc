// The dashboard's reads must never wait for slow work: a huge save being
// read and advised on, an activity log nobody drains, a provider lookup
// stuck behind another lock. And advice requests never outnumber the pool.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "engine/engine_test_fixture.h"
#include "engine/state_file.h"

namespace kv::engine {
namespace {

using std::chrono::milliseconds;
using ::testing::HasSubstr;

// A dashboard read that takes longer than this waited for the engine.
// Generous: on a busy machine a thread may wait a few hundred milliseconds
// for a core, while the faults caught here hold the lock for seconds.
constexpr milliseconds kPrompt{500};
// How long a stuck callback stays stuck when nothing releases it, so that
// an engine that waits for it fails the test instead of hanging it.
constexpr std::chrono::seconds kStuckAtMost{5};

// Closed until opened; Pass() waits for it (kStuckAtMost at most).
class Gate {
 public:
  void Pass() {
    std::unique_lock lock(mu_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait_for(lock, kStuckAtMost, [this] { return open_; });
  }
  void Open() {
    std::scoped_lock lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until someone is stuck at the gate.
  bool AwaitArrival() {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, kStuckAtMost, [this] { return arrived_ > 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

// Calls the dashboard's reads of one character in a loop on a thread of its
// own and keeps the slowest call, until it goes away.
class DashboardReads {
 public:
  DashboardReads(Engine& engine, std::string key)
      : thread_([this, &engine, key](std::stop_token stop) {
          while (!stop.stop_requested()) {
            Time([&] { (void)engine.Characters(); });
            Time([&] { (void)engine.Session(key); });
            Time([&] { (void)engine.CurrentSnapshot(key); });
            Time([&] { (void)engine.Weekly(key); });
            std::this_thread::sleep_for(milliseconds(1));
          }
        }) {}

  // Stops the loop; what it measured stays readable.
  void Stop() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
  }
  milliseconds Slowest() const { return milliseconds(slowest_ms_.load()); }
  int Calls() const { return calls_.load(); }

 private:
  template <typename Read>
  void Time(Read read) {
    const auto start = std::chrono::steady_clock::now();
    read();
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
    if (took.count() > slowest_ms_) slowest_ms_ = took.count();
    ++calls_;
  }

  std::atomic<int64_t> slowest_ms_{0};
  std::atomic<int> calls_{0};
  std::jthread thread_;  // last: it uses the counters above
};

class EngineLockTest : public EngineFixture {
 protected:
  // Scans once on a thread of its own (a callback may keep it stuck).
  std::jthread ScanInBackground() {
    return std::jthread([this] { engine_->Scan(Context::Background()); });
  }
  // Polls Characters() until `done` holds for Thrall, each call timed.
  bool AwaitThrall(const std::function<bool(const Character&)>& done, milliseconds* slowest) {
    const auto give_up = std::chrono::steady_clock::now() + kStuckAtMost;
    while (std::chrono::steady_clock::now() < give_up) {
      const auto start = std::chrono::steady_clock::now();
      auto characters = engine_->Characters();
      *slowest = std::max(*slowest, std::chrono::duration_cast<milliseconds>(
                                        std::chrono::steady_clock::now() - start));
      for (const Character& character : characters) {
        if (character.key == "Thrall-Whitemane" && done(character)) return true;
      }
      std::this_thread::sleep_for(milliseconds(2));
    }
    return false;
  }
};

// A saved-variables file of at least `bytes` bytes: `sync` with a quest log
// of thousands of quests with long objectives, in the game's style. (The
// session summary's own work grows with the number of quests; long
// objectives make the file big without making that the slow part.)
std::string HugeSave(json::Json sync, size_t bytes, int* quests) {
  sync.erase("quests");
  std::string text = testing::SavedVariablesText(sync);
  const size_t end = text.rfind("}\nKorvelCharDB");
  std::string log = "\t[\"quests\"] = {\n";
  log.reserve(bytes + 4096);
  const std::string objective(400, 'x');
  int count = 0;
  while (log.size() < bytes) {
    ++count;
    auto out = std::back_inserter(log);
    fmt::format_to(out, "\t\t{{\n\t\t\t[\"id\"] = {},\n\t\t\t[\"title\"] = \"Quest {}\",\n",
                   count, count);
    fmt::format_to(out, "\t\t\t[\"level\"] = {},\n\t\t\t[\"objectives\"] = {{\n", count % 60 + 1);
    for (int i = 1; i <= 8; ++i) {
      fmt::format_to(out,
                     "\t\t\t\t{{\n\t\t\t\t\t[\"text\"] = \"{} {}\",\n\t\t\t\t\t[\"have\"] = {},\n"
                     "\t\t\t\t\t[\"need\"] = 10,\n\t\t\t\t}}, -- [{}]\n",
                     objective, i, i, i);
    }
    fmt::format_to(out, "\t\t\t}},\n\t\t}}, -- [{}]\n", count);
  }
  log += "\t},\n";
  text.insert(end, log);
  *quests = count;
  return text;
}

TEST_F(EngineLockTest, AHugeSaveIsReadAndAdvisedOnWhileTheDashboardReads) {
  // Without a provider the whole advice cycle runs on the scan's thread:
  // state hash, sanitising, the inbox file and state.json.
  no_provider_ = Error("add your Claude (Anthropic) API key in Wayloom Companion's Settings");
  Start();
  int quests = 0;
  const std::string text = HugeSave(Sync(5, 5, "sync", NowSeconds()), 200u << 20, &quests);
  WriteFile("Thrall", "Whitemane", text);

  DashboardReads reads(*engine_, "Thrall-Whitemane");
  const auto start = std::chrono::steady_clock::now();
  ScanAndWait();
  const auto scan = std::chrono::steady_clock::now() - start;
  reads.Stop();

  auto thrall = Find("Thrall-Whitemane");
  ASSERT_TRUE(thrall);
  ASSERT_TRUE(thrall->snapshot);
  // The reader may keep only the head of an overlong quest log.
  EXPECT_FALSE(thrall->snapshot->quests.empty());
  EXPECT_LE(thrall->snapshot->quests.size(), static_cast<size_t>(quests));
  ASSERT_TRUE(thrall->inbox);
  EXPECT_EQ(thrall->inbox->status, "error");
  EXPECT_EQ(thrall->inbox->basedOnSeq, 5);
  EXPECT_THAT(InboxText(), HasSubstr("add your Claude (Anthropic) API key"));
  EXPECT_EQ(LoadStateFile(StatePath()).characters.at("Thrall-Whitemane").answeredSeq, 5);

  const auto scan_ms = std::chrono::duration_cast<milliseconds>(scan).count();
  EXPECT_GT(reads.Calls(), 20) << "the scan took " << scan_ms << " ms";
  EXPECT_LT(reads.Slowest(), kPrompt) << reads.Calls() << " reads during a scan of " << scan_ms
                                      << " ms";
}

TEST_F(EngineLockTest, AnActivityLogNobodyReadsStallsNoRead) {
  Gate stdout_drained;
  Options options = MakeOptions();
  options.logf = [this, &stdout_drained](std::string line) {
    stdout_drained.Pass();
    std::scoped_lock lock(log_mu_);
    log_.push_back(std::move(line));
  };
  engine_ = std::make_unique<Engine>(options);
  WriteSave(Sync(5, 5, "sync", NowSeconds()));
  std::jthread scan = ScanInBackground();
  ASSERT_TRUE(stdout_drained.AwaitArrival());

  // The advice is asked, answered and written while the log is stuck.
  milliseconds slowest{0};
  EXPECT_TRUE(AwaitThrall(
      [](const Character& c) { return c.inbox && c.inbox->status == "ok" && !c.thinking; },
      &slowest));
  EXPECT_LT(slowest, kPrompt);

  // Once drained, every line arrives, in order.
  stdout_drained.Open();
  scan.join();
  engine_->Wait();
  EXPECT_THAT(InboxText(), HasSubstr("Turn in at the Crossroads"));
  const auto lines = Log();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Asking Claude for Thrall-Whitemane (level 20, request)");
  EXPECT_THAT(lines[1], HasSubstr("Advice ready for Thrall-Whitemane in 0s"));
}

TEST_F(EngineLockTest, AProviderLookupThatWaitsStallsNoRead) {
  Gate core_unlocked;
  Options options = MakeOptions();
  options.provider = [provider = options.provider, &core_unlocked] {
    core_unlocked.Pass();  // as when the application core's lock is busy
    return provider();
  };
  engine_ = std::make_unique<Engine>(options);
  WriteSave(Sync(5, 5, "sync", NowSeconds()));
  std::jthread scan = ScanInBackground();
  ASSERT_TRUE(core_unlocked.AwaitArrival());

  milliseconds slowest{0};
  EXPECT_TRUE(AwaitThrall([](const Character& c) { return c.snapshot != nullptr; }, &slowest));
  EXPECT_LT(slowest, kPrompt);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(engine_->CurrentSnapshot("Thrall-Whitemane") == nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kPrompt);

  core_unlocked.Open();
  scan.join();
  engine_->Wait();
  EXPECT_EQ(Find("Thrall-Whitemane")->inbox->status, "ok");
}

TEST_F(EngineLockTest, ManyCharactersAskingAtOnceNeverExceedThePool) {
  struct Case {
    size_t workers;
    int characters;
  };
  for (const Case& c : {Case{kAdviceWorkers, 7}, Case{1, 3}}) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, " << c.characters
                                      << " characters");
    std::filesystem::remove_all(dir_.Join("wow/_classic_era_/WTF"));
    std::filesystem::remove(StatePath());
    testing::FakeAnthropic fake;
    fake.SetDefault(
        {.body = testing::FakeAnthropic::Message(kAdviceJSON), .delay = milliseconds(300)});
    Options options = MakeOptions();
    options.adviceWorkers = c.workers;
    options.provider = [&fake]() -> Result<std::shared_ptr<advisor::Provider>> {
      advisor::AnthropicOptions client;
      client.base_url = fake.url();
      return std::shared_ptr<advisor::Provider>(
          advisor::NewClaude("sk-ant-test", "claude-sonnet-5-5", "low", client));
    };
    engine_ = std::make_unique<Engine>(options);
    for (int i = 0; i < c.characters; ++i) {
      const std::string name = fmt::format("Hero{}", i);
      WriteSave(Sync(5, 5, "sync", NowSeconds(), 20, name + "-Whitemane"), name);
    }
    ScanAndWait();

    EXPECT_EQ(fake.RequestCount(), static_cast<size_t>(c.characters));
    EXPECT_EQ(fake.MostAtOnce(), std::min<size_t>(c.workers, c.characters));
    // Every answer reached the dashboard, the inbox file and state.json:
    // no write of an older copy replaced a newer one.
    const StateFile saved = LoadStateFile(StatePath());
    const std::string inbox_file = InboxText();
    for (int i = 0; i < c.characters; ++i) {
      const std::string key = fmt::format("Hero{}-Whitemane", i);
      auto hero = Find(key);
      ASSERT_TRUE(hero && hero->inbox) << key;
      EXPECT_EQ(hero->inbox->status, "ok") << key;
      EXPECT_FALSE(hero->thinking) << key;
      ASSERT_TRUE(saved.characters.contains(key)) << key;
      EXPECT_EQ(saved.characters.at(key).answeredSeq, 5) << key;
      EXPECT_THAT(inbox_file, HasSubstr("[\"" + key + "\"] = {")) << key;
    }
    engine_.reset();
  }
}

TEST_F(EngineLockTest, ARequestStillWaitingWhenTheRunEndsIsDropped) {
  fake_.SetDefault(
      {.body = testing::FakeAnthropic::Message(kAdviceJSON), .delay = std::chrono::seconds(30)});
  Options options = MakeOptions();
  options.adviceWorkers = 1;
  engine_ = std::make_unique<Engine>(options);
  WriteSave(Sync(5, 5, "sync", NowSeconds(), 20, "Thrall-Whitemane"), "Thrall");
  WriteSave(Sync(7, 7, "sync", NowSeconds(), 30, "Jaina-Whitemane"), "Jaina");

  const Context ctx = Context::Background().WithCancel();
  std::jthread run([&] { engine_->Run(ctx); });
  for (int i = 0; i < 500 && fake_.RequestCount() == 0; ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_EQ(fake_.RequestCount(), 1u);
  const bool jaina_asked = fake_.LastRequest().body.find("Jaina") != std::string::npos;
  const std::string asked = jaina_asked ? "Jaina-Whitemane" : "Thrall-Whitemane";
  const std::string waiting = jaina_asked ? "Thrall-Whitemane" : "Jaina-Whitemane";
  ASSERT_TRUE(Find(waiting)->thinking);

  ctx.Cancel();
  run.join();
  EXPECT_EQ(fake_.RequestCount(), 1u);
  // The running request ends as an error the player sees; the waiting one
  // is left unanswered, to be asked after the next start.
  EXPECT_EQ(Find(asked)->inbox->status, "error");
  EXPECT_FALSE(Find(waiting)->thinking);
  EXPECT_FALSE(Find(waiting)->inbox);
  const StateFile saved = LoadStateFile(StatePath());
  EXPECT_EQ(saved.characters.at(waiting).answeredSeq, 0);
  EXPECT_FALSE(saved.characters.at(waiting).inbox);
}

}  // namespace
}  // namespace kv::engine
