// bnet_cache_bench: the picture cache's two hot paths. A warm item icon
// served from disk (the path an armory page's 19 icons take on every
// visit), and the start-up pruning of a folder of 5,000 entries, half of
// them 31 days old.
//   bnet_cache_bench [--benchmark_filter=...]
// Builds its folders under $TMPDIR (default /tmp) and removes them at exit.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bnet/icon_cache.h"

namespace {

namespace fs = std::filesystem;

std::string MakeFolder(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  fs::path dir = fs::path(tmp != nullptr ? tmp : "/tmp") /
                 (std::string(name) + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

void WriteFile(const std::string& path, const std::string& data, std::chrono::hours age) {
  std::ofstream(path, std::ios::binary) << data;
  const auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
  struct utimbuf times{when, when};
  ::utime(path.c_str(), &times);
}

// A 3 KiB JPEG-sized icon, as the image host's 56-pixel icons are.
std::string Icon() { return std::string("\xFF\xD8\xFF\xE0", 4) + std::string(3000, 'j'); }

void BM_WarmIcon(benchmark::State& state) {
  const std::string dir = MakeFolder("bnet-warm");
  WriteFile(dir + "/item-19019.img", Icon(), std::chrono::hours(1));
  kv::bnet::IconCache cache(dir, [] { return nullptr; });
  const kv::Context ctx = kv::Context::Background();
  for (auto _ : state) {
    kv::bnet::Served served = kv::bnet::ServeItemIcon(ctx, cache, "19019");
    if (served.status != 200) state.SkipWithError("icon not served");
    benchmark::DoNotOptimize(served);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_WarmIcon)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_Prune5000(benchmark::State& state) {
  const std::string dir = MakeFolder("bnet-prune");
  kv::bnet::IconCache cache(dir, [] { return nullptr; });
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 5000; ++i) {
      const bool old = i % 2 == 0;
      const std::string name = dir + "/item-" + std::to_string(i) + (i % 10 == 1 ? ".none" : ".img");
      if (old || !fs::exists(name)) {
        WriteFile(name, i % 10 == 1 ? "" : Icon(), std::chrono::hours(old ? 31 * 24 : 24));
      }
    }
    state.ResumeTiming();
    cache.Prune();
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Prune5000)->Iterations(10)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
