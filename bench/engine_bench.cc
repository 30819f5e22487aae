// engine_bench: how the character engine keeps up with the game.
//   engine_bench [latency|scan|idle|all] [saves=50] [idle_seconds=30] [scans=2000]
//  - latency: Engine::Run with its real one-second scan and real clock, a fake
//    Anthropic API answering at once; "sync" saves written at random gaps of
//    1.0-2.5 s (fixed seed); for each, the time from the file's write until
//    the inbox file holds its basedOnSeq (polled every 5 ms), beside the
//    floor the scan timing allows: the first scan that starts at least
//    kSettleTime after the write, taken from the engine's own scan times.
//  - scan: 500 character files (5 realms x 100 characters, one account), all
//    read; Engine::Scan over them unchanged, and apart from it the listing
//    (Flavor::CharacterFiles) and one stat per file.
//  - idle: Engine::Run watching those 500 unchanged files; CPU time of the
//    whole process (getrusage) over wall time.
// Everything lives under $TMPDIR (default /tmp) and is removed at exit.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "advisor/claude.h"
#include "base/atomic_file.h"
#include "base/context.h"
#include "engine/engine.h"
#include "platform/file_status.h"
#include "support/fake_anthropic.h"
#include "support/saved_variables.h"
#include "support/temp_dir.h"
#include "wow/install.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

constexpr char kAdviceJSON[] =
    R"({"headline":"Turn in at the Crossroads","steps":[{"kind":"turnin",)"
    R"("text":"Turn in The Forgotten Pools","detail":"","questIDs":[870]}],)"
    R"("tips":[{"kind":"gear","text":"Equip the boots"}],"skips":[],"answer":""})";

double Ms(steady_clock::duration d) { return duration<double, std::milli>(d).count(); }

double At(const std::vector<double>& sorted, double q) {
  const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()));
  return sorted[i];
}

struct Stats {
  double median, p90, p99, worst;
};
Stats Summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {At(v, 0.5), At(v, 0.9), At(v, 0.99), v.back()};
}

int64_t NowSeconds() {
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// A game folder with one flavour and the addon installed.
class Game {
 public:
  Game() { dir_.Write("wow/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1.2.0\n"); }

  std::string Root() const { return dir_.Join("wow"); }
  std::string InboxPath() const {
    return dir_.Join("wow/_classic_era_/Interface/AddOns/Wayloom/Companion/Inbox.lua");
  }
  std::string StatePath() const { return dir_.Join("state.json"); }
  std::string CharacterPath(const std::string& realm, const std::string& name) const {
    return dir_.Join("wow/_classic_era_/WTF/Account/ACCOUNT/" + realm + "/" + name +
                     "/SavedVariables/Wayloom.lua");
  }

  static kv::json::Json Sync(int seq, int request_seq, const std::string& reason, int64_t saved_at,
                             const std::string& name, const std::string& realm) {
    return kv::testing::SampleSync(seq, request_seq, reason, saved_at, 20, name + "-" + realm);
  }

  // Writes the file in place, as the game does.
  static void WriteInPlace(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::perror(path.c_str());
      std::exit(1);
    }
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }

  // Installation detection cached once, as the application does.
  kv::engine::Options MakeOptions(std::function<void()> on_scan = {}) {
    kv::engine::Options options;
    const kv::wow::Inspection found = kv::wow::Inspect(Root());
    options.install = [found, on_scan] {
      if (on_scan) on_scan();
      return found;
    };
    options.autoAdvice = [] { return false; };
    options.statePath = StatePath();
    options.version = "0.7.1";
    options.logf = [this](std::string line) {
      std::scoped_lock lock(log_mu_);
      log_.push_back(std::move(line));
    };
    options.zone = kv::Zone::kUtc;
    return options;
  }

  kv::testing::TempDir dir_;
  std::mutex log_mu_;
  std::vector<std::string> log_;
};

// ---- save to inbox ---------------------------------------------------------

void Latency(int saves) {
  Game game;
  kv::testing::FakeAnthropic fake;
  fake.SetDefault({.body = kv::testing::FakeAnthropic::Message(kAdviceJSON)});

  std::mutex scans_mu;
  std::vector<steady_clock::time_point> scans;
  kv::engine::Options options = game.MakeOptions([&] {
    std::scoped_lock lock(scans_mu);
    scans.push_back(steady_clock::now());
  });
  const std::string url = fake.url();
  options.provider = [url]() -> kv::Result<std::shared_ptr<kv::advisor::Provider>> {
    kv::advisor::AnthropicOptions client;
    client.base_url = url;
    return std::shared_ptr<kv::advisor::Provider>(
        kv::advisor::NewClaude("sk-ant-test", "claude-sonnet-5-5", "low", client));
  };
  kv::engine::Engine engine(std::move(options));

  const std::string name = "Thrall", realm = "Whitemane";
  const std::string path = game.CharacterPath(realm, name);
  // A first save so that the character is known before the measured ones.
  Game::WriteInPlace(path, kv::testing::SavedVariablesText(
                               Game::Sync(1, 0, "load", NowSeconds(), name, realm)));

  const kv::Context ctx = kv::Context::Background().WithCancel();
  std::thread runner([&] { engine.Run(ctx); });
  std::this_thread::sleep_for(2s);

  std::mt19937 rng(20240501);
  std::uniform_real_distribution<double> gap(1.0, 2.5);
  std::vector<double> measured, floor_model, excess;
  std::vector<std::pair<steady_clock::time_point, double>> answered;  // write, latency
  int missed = 0;
  auto next = steady_clock::now();
  for (int i = 0; i < saves; ++i) {
    next += duration_cast<steady_clock::duration>(duration<double>(gap(rng)));
    std::this_thread::sleep_until(next);
    const int seq = i + 2;
    const std::string text =
        kv::testing::SavedVariablesText(Game::Sync(seq, seq, "sync", NowSeconds(), name, realm));
    const std::string want = "[\"basedOnSeq\"] = " + std::to_string(seq) + ",";
    Game::WriteInPlace(path, text);
    const auto written = steady_clock::now();
    bool seen = false;
    while (steady_clock::now() - written < 10s) {
      auto inbox = kv::ReadWholeFile(game.InboxPath());
      if (inbox && inbox->find(want) != std::string::npos) {
        seen = true;
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    const auto got = steady_clock::now();
    if (!seen) {
      ++missed;
      continue;
    }
    answered.emplace_back(written, Ms(got - written));
    if (got > next) next = got;  // never write before the last answer arrived
  }
  ctx.Cancel();
  runner.join();

  // The floor: the first scan that starts at least kSettleTime after the write.
  for (const auto& [written, latency] : answered) {
    auto it = std::lower_bound(scans.begin(), scans.end(), written + kv::engine::kSettleTime);
    if (it == scans.end()) continue;
    measured.push_back(latency);
    floor_model.push_back(Ms(*it - written));
    excess.push_back(latency - floor_model.back());
  }
  if (measured.empty()) {
    std::printf("save to inbox: no save was answered (%d missed)\n", missed);
    return;
  }
  const Stats m = Summarize(measured), f = Summarize(floor_model), x = Summarize(excess);
  std::printf("save to inbox (%zu saves, %d missed, gaps 1.0-2.5 s, seed 20240501, %zu scans)\n",
              measured.size(), missed, scans.size());
  std::printf("  measured       median %7.1f ms  p90 %7.1f ms  worst %7.1f ms  best %7.1f ms\n",
              m.median, m.p90, m.worst, *std::min_element(measured.begin(), measured.end()));
  std::printf("  scan floor     median %7.1f ms  p90 %7.1f ms  worst %7.1f ms  best %7.1f ms\n",
              f.median, f.p90, f.worst,
              *std::min_element(floor_model.begin(), floor_model.end()));
  std::printf("  above floor    median %7.1f ms  p90 %7.1f ms  worst %7.1f ms\n", x.median,
              x.p90, x.worst);
  std::printf("  advice requests the fake saw: %zu\n", fake.RequestCount());
}

// ---- scan cost and idle CPU ------------------------------------------------

struct ManyCharacters {
  Game game;
  std::unique_ptr<kv::engine::Engine> engine;
  kv::wow::Flavor flavor;
  std::vector<std::string> paths;

  ManyCharacters(int realms, int per_realm) {
    const int64_t saved_at = NowSeconds() - 60;
    const auto mod = std::filesystem::file_time_type::clock::now() - 5s;
    for (int r = 0; r < realms; ++r) {
      const std::string realm = "Realm" + std::to_string(r);
      for (int c = 0; c < per_realm; ++c) {
        const std::string name = "Char" + std::to_string(r * per_realm + c);
        const std::string path = game.dir_.Write(
            "wow/_classic_era_/WTF/Account/ACCOUNT/" + realm + "/" + name +
                "/SavedVariables/Wayloom.lua",
            kv::testing::SavedVariablesText(Game::Sync(1, 0, "load", saved_at, name, realm)));
        std::filesystem::last_write_time(path, mod);
        paths.push_back(path);
      }
    }
    kv::engine::Options options = game.MakeOptions();
    // The application hands the engine a cached detection; so does this.
    const kv::wow::Inspection inspection = options.install();
    options.install = [inspection] { return inspection; };
    flavor = inspection.install.flavors.at(0);
    options.provider = []() -> kv::Result<std::shared_ptr<kv::advisor::Provider>> {
      return kv::Error("no AI provider in this benchmark");
    };
    engine = std::make_unique<kv::engine::Engine>(std::move(options));
    const auto start = steady_clock::now();
    engine->Scan(kv::Context::Background());
    std::printf("first scan, reading all %zu files: %.0f ms; %zu known\n",
                paths.size(), Ms(steady_clock::now() - start), engine->Characters().size());
  }
};

void ScanCost(ManyCharacters& many, int kIterations) {
  const kv::Context ctx = kv::Context::Background();
  for (int i = 0; i < std::min(50, kIterations); ++i) many.engine->Scan(ctx);  // warm up
  size_t listed = 0, statted = 0;
  // Interleaved, so that a change in the machine's load hits all three alike.
  std::vector<double> scan_ms, list_ms, stat_ms;
  for (int i = 0; i < kIterations; ++i) {
    auto start = steady_clock::now();
    many.engine->Scan(ctx);
    auto end = steady_clock::now();
    scan_ms.push_back(Ms(end - start));
    start = end;
    listed += many.flavor.CharacterFiles().size();
    end = steady_clock::now();
    list_ms.push_back(Ms(end - start));
    start = end;
    for (const auto& path : many.paths) statted += kv::platform::StatFile(path).has_value();
    stat_ms.push_back(Ms(steady_clock::now() - start));
  }
  const Stats scan = Summarize(scan_ms), list = Summarize(list_ms), stat = Summarize(stat_ms);
  std::printf("scan of %zu unchanged files, %d iterations, the three interleaved\n", many.paths.size(), kIterations);
  std::printf("  Engine::Scan             median %6.3f ms  p99 %6.3f ms  worst %6.3f ms\n",
              scan.median, scan.p99, scan.worst);
  std::printf("  CharacterFiles (listing) median %6.3f ms  p99 %6.3f ms  worst %6.3f ms\n",
              list.median, list.p99, list.worst);
  std::printf("  StatFile x %zu           median %6.3f ms  p99 %6.3f ms  worst %6.3f ms\n",
              many.paths.size(), stat.median, stat.p99, stat.worst);
  // The scan lists the folders again only when a watched folder changed (or
  // every 10 s), and checks each file from its realm's open folder, so it
  // should cost about as much as the plain stat calls.
  std::printf("  scan minus the full-path stat calls (median difference): %.3f ms\n",
              scan.median - stat.median);
  if (listed != statted) std::printf("  (listing found %zu, stat found %zu)\n", listed, statted);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto sec = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return sec(usage.ru_utime) + sec(usage.ru_stime);
}

void Idle(ManyCharacters& many, int idle_seconds) {
  const kv::Context ctx = kv::Context::Background().WithCancel();
  const double cpu_before = CpuSeconds();
  const auto start = steady_clock::now();
  std::thread runner([&] { many.engine->Run(ctx); });
  std::this_thread::sleep_for(seconds(idle_seconds));
  ctx.Cancel();
  runner.join();
  const double wall = duration<double>(steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpu_before;
  std::printf("idle: Engine::Run over %zu unchanged files for %.1f s: CPU %.3f s = %.3f %% of one core\n",
              many.paths.size(), wall, cpu, 100 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "all";
  const int saves = argc > 2 ? std::atoi(argv[2]) : 50;
  const int idle_seconds = argc > 3 ? std::atoi(argv[3]) : 30;
  const int scans = argc > 4 ? std::atoi(argv[4]) : 2000;
  if (what != "all" && what != "latency" && what != "scan" && what != "idle") {
    std::fprintf(stderr, "usage: %s [latency|scan|idle|all] [saves=50] [idle_seconds=30] [scans=2000]\n",
                 argv[0]);
    return 2;
  }
  if (what == "all" || what == "latency") Latency(saves);
  if (what == "all" || what == "scan" || what == "idle") {
    ManyCharacters many(5, 100);
    if (what != "idle") ScanCost(many, scans);
    if (what != "scan") Idle(many, idle_seconds);
  }
  return 0;
}
