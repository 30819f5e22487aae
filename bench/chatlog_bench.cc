// chatlog_bench: how fast the chat log follower and install detection run,
// each beside its floor (the same bytes read plainly, the same folders
// listed plainly).
//   chatlog_bench [--benchmark_filter=...]
// Builds its inputs under $TMPDIR (default /tmp) and removes them at exit:
// an 8 MiB chat log of a play session's messages, and a home folder with
// four Wine prefixes (plain Wine, Lutris, Bottles, Steam Proton) holding two
// installations with three flavours each.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chatlog/line_parser.h"
#include "chatlog/tail.h"
#include "wow/candidates.h"
#include "wow/install.h"

namespace {

namespace fs = std::filesystem;

// Messages of a play session in the game's chat log: events, chat and the
// other system messages the parser has to look at and turn down.
const char* const kMessages[] = {
    "Changed Channel: [1. General - Elwynn Forest]",
    "[1. General - Elwynn Forest] Gryan: anyone for Hogger? LFG",
    "Quest accepted: Wolves Across the Border.",
    "Prowler dies, you gain 180 experience. (+90 exp Rested bonus)",
    "You loot 27 Copper",
    "You receive loot: |cff9d9d9d|Hitem:750::::::::10:::::::|h[Tough Wolf Meat]|h|r.",
    "Marshal Dughan says: Hogger has been seen near the Eastvale Logging Camp.",
    "You loot 1|TInterface\\MoneyFrame\\UI-SilverIcon:0:0:2:0|t 12|TInterface\\MoneyFrame\\UI-CopperIcon:0:0:2:0|t",
    "Gryan whispers: want to group up?",
    "Wolves Across the Border completed.",
    "You gain 1,250 experience. (+625 exp Rested bonus)",
    "Congratulations, you have reached level 11!",
    "Your skill in Defense has increased to 55.",
    "[Party] Gryan: grats!",
    "Discovered Fargodeep Mine: 55 experience gained",
    "Kobold Tunneler dies, you gain 210 experience.",
    "You loot 2 Linen Cloth.",
    "Gryan has left the party.",
};
constexpr size_t kMessageCount = sizeof(kMessages) / sizeof(kMessages[0]);

// `count` log lines starting at line number `first`, a second or so apart.
std::string LogLines(size_t first, size_t count) {
  std::string out;
  char stamp[32];
  for (size_t i = first; i < first + count; ++i) {
    const size_t seconds = i % 86400;
    std::snprintf(stamp, sizeof stamp, "4/12 %zu:%02zu:%02zu.%03zu  ", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, i * 37 % 1000);
    out += stamp;
    out += kMessages[i % kMessageCount];
    out += '\n';
  }
  return out;
}

class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/kv-chatlog-bench-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }
  std::string Write(const std::string& relative, const std::string& data) const {
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
    return path.string();
  }

 private:
  std::string root_;
};

Scratch& Files() {
  static Scratch scratch;
  return scratch;
}

// The 8 MiB log and the number of lines in it.
const std::string& BigLog() {
  static const std::string path = [] {
    std::string data;
    size_t lines = 0;
    while (data.size() < (8u << 20)) {
      data += LogLines(lines, 1000);
      lines += 1000;
    }
    return Files().Write("big/WoWChatLog.txt", data);
  }();
  return path;
}

const kv::SystemTime kNow = kv::SystemTime(std::chrono::seconds(1776016800));  // 2026-04-12

void BM_FirstPoll4MiB(benchmark::State& state) {
  const std::string& path = BigLog();
  size_t events = 0;
  for (auto _ : state) {
    kv::chatlog::Tail tail(path);
    benchmark::DoNotOptimize(tail.Poll(kNow, kv::Zone::kLocal));
    events = tail.Events().size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kv::chatlog::Tail::kFirstRead);
  state.counters["events_kept"] = static_cast<double>(events);
}
BENCHMARK(BM_FirstPoll4MiB)->Unit(benchmark::kMillisecond);

// Floor: the same last 4 MiB read with one open, pread and close.
void BM_FirstPoll4MiB_Floor(benchmark::State& state) {
  const std::string& path = BigLog();
  const off_t size = static_cast<off_t>(fs::file_size(path));
  std::vector<char> buffer(kv::chatlog::Tail::kFirstRead);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), size - kv::chatlog::Tail::kFirstRead));
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kv::chatlog::Tail::kFirstRead);
}
BENCHMARK(BM_FirstPoll4MiB_Floor)->Unit(benchmark::kMillisecond);

// A caught-up tail; each round the game appends 100 lines and the tail
// polls. Appending is not timed.
void BM_SteadyPoll100Lines(benchmark::State& state) {
  const std::string path = Files().Write("steady/WoWChatLog.txt", LogLines(0, 1000));
  kv::chatlog::Tail tail(path);
  (void)tail.Poll(kNow, kv::Zone::kLocal);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  size_t next = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    out << LogLines(next, 100) << std::flush;
    next += 100;
    state.ResumeTiming();
    benchmark::DoNotOptimize(tail.Poll(kNow, kv::Zone::kLocal));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_SteadyPoll100Lines)->Unit(benchmark::kMicrosecond);

// Floor: stat, open, pread of the same appended bytes, close.
void BM_SteadyPoll100Lines_Floor(benchmark::State& state) {
  const std::string path = Files().Write("steady-floor/WoWChatLog.txt", LogLines(0, 1000));
  std::ofstream out(path, std::ios::binary | std::ios::app);
  off_t offset = static_cast<off_t>(fs::file_size(path));
  std::vector<char> buffer;
  size_t next = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    out << LogLines(next, 100) << std::flush;
    next += 100;
    state.ResumeTiming();
    struct stat st {};
    ::stat(path.c_str(), &st);
    buffer.resize(static_cast<size_t>(st.st_size - offset));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::pread(fd, buffer.data(), buffer.size(), offset));
    ::close(fd);
    offset = st.st_size;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_SteadyPoll100Lines_Floor)->Unit(benchmark::kMicrosecond);

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  return lines;
}

void BM_Parse(benchmark::State& state) {
  const std::string text = LogLines(0, 18000);
  const std::vector<std::string> lines = SplitLines(text);
  size_t events = 0;
  for (auto _ : state) {
    events = 0;
    for (const auto& line : lines) {
      if (kv::chatlog::Parse(line, kNow, kv::Zone::kLocal)) ++events;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["events_per_line"] = static_cast<double>(events) / static_cast<double>(lines.size());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

// Floor: finding the same lines' ends in the same bytes.
void BM_Parse_Floor(benchmark::State& state) {
  const std::string text = LogLines(0, 18000);
  for (auto _ : state) {
    size_t lines = 0;
    for (const char* p = text.data(), *end = p + text.size();
         (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 18000));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Parse_Floor)->Unit(benchmark::kMillisecond);

// A home folder with four Wine prefixes; two hold an installation.
const std::string& WineHome() {
  static const std::string home = [] {
    const Scratch& s = Files();
    const std::string base = "home/";
    const char* const prefixes[] = {
        ".wine", "Games/battlenet", ".local/share/bottles/bottles/Battle.net",
        ".local/share/Steam/steamapps/compatdata/2357570/pfx",
    };
    for (const char* prefix : prefixes) {
      const std::string drive = base + prefix + "/drive_c/";
      s.Write(drive + "windows/system32/kernel32.dll", "");
      s.Write(drive + "Program Files/Common Files/x", "");
      s.Write(drive + "users/steamuser/Documents/x", "");
      fs::create_directories(fs::path(s.root()) / (base + prefix + "/dosdevices"));
      fs::create_symlink("../drive_c", fs::path(s.root()) / (base + prefix + "/dosdevices/c:"));
      fs::create_symlink("/", fs::path(s.root()) / (base + prefix + "/dosdevices/z:"));
    }
    for (const std::string game : {".wine/drive_c/Program Files (x86)/World of Warcraft",
                                   "Games/battlenet/drive_c/program files (x86)/world of warcraft"}) {
      for (const char* flavor : {"_classic_era_", "_classic_", "_retail_"}) {
        const std::string dir = base + game + "/" + flavor + "/";
        s.Write(dir + ".flavor.info", "");
        s.Write(dir + "Interface/AddOns/Wayloom/Wayloom.toc", "## Interface: 11505\n## Version: 1.4.2\n");
        for (const char* who : {"Thrall", "Jaina", "Rexxar"}) {
          s.Write(dir + "WTF/Account/ACCOUNT/Whitemane/" + who + "/SavedVariables/Wayloom.lua", "x");
        }
      }
    }
    return s.root() + "/home";
  }();
  return home;
}

void BM_Detect(benchmark::State& state) {
  const std::string& home = WineHome();
  size_t found = 0;
  for (auto _ : state) {
    const auto installs = kv::wow::Detect(kv::wow::CandidateRoots(home));
    found = installs.size();
  }
  state.counters["installs"] = static_cast<double>(found);
}
BENCHMARK(BM_Detect)->Unit(benchmark::kMicrosecond);

// Floor: listing every folder of the prefixes' tree below home once (the
// "/" behind each z: drive left out).
void BM_Detect_Floor(benchmark::State& state) {
  const std::string& home = WineHome();
  for (auto _ : state) {
    size_t entries = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      ++entries;
    }
    benchmark::DoNotOptimize(entries);
  }
}
BENCHMARK(BM_Detect_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
