// contribute_bench: what usage sharing and problem reports cost.
//   contribute_bench make GAME ENTRIES  writes GAME/_classic_era_ with one
//                                       account file whose KorvelDB holds
//                                       ENTRIES world-data entries
//   contribute_bench report GAME        collects, encodes and compresses
//                                       the usage report once
//   contribute_bench preview GAME       GET /api/issue against a core
//                                       watching GAME (make it with
//                                       make_game), 200 log lines
//   contribute_bench send GAME [COUNT]  POST /api/issue with a 4 MiB
//                                       screenshot to the fake service,
//                                       COUNT times (10)
// Each prints its figures and the process's peak resident memory; run
// each in a fresh process.
#include <netinet/in.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "advisor/selection.h"
#include "app/app.h"
#include "base/http_client.h"
#include "contribute/account_files.h"
#include "contribute/report.h"
#include "contribute/upload.h"
#include "platform/net.h"
#include "support/fake_maker_service.h"
#include "web/http_server.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

double Ms(steady_clock::duration d) { return duration<double, std::milli>(d).count(); }

long PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void Percentiles(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  std::printf("%s: n=%zu p50 %.2f ms, p90 %.2f ms, worst %.2f ms\n", what, ms.size(), at(0.5), at(0.9), ms.back());
}

// An account file in the game's style: ENTRIES entries spread over the five
// collected tables, about 400 bytes each.
int Make(const std::filesystem::path& game, long entries) {
  const auto flavor = game / "_classic_era_";
  const auto file = flavor / "WTF/Account/ACCOUNT/SavedVariables/Wayloom.lua";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(flavor / "Interface/AddOns/Wayloom/Wayloom.toc") << "## Version: 1.2.0\n";
  std::ofstream out(file, std::ios::binary);
  static constexpr const char* kTables[] = {"quests", "npcs", "objects", "mobs", "kills"};
  out << "\nKorvelDB = {\n";
  for (long t = 0; t < 5; ++t) {
    out << "\t[\"" << kTables[t] << "\"] = {\n";
    for (long i = t; i < entries; i += 5) {
      out << fmt::format(
          "\t\t[{}] = {{\n\t\t\t[\"name\"] = \"Razormane Quilboar {}\",\n\t\t\t[\"zone\"] = \"The Barrens\",\n"
          "\t\t\t[\"mapID\"] = 1413,\n\t\t\t[\"type\"] = \"Humanoid\",\n\t\t\t[\"reaction\"] = \"Hostile\",\n\t\t\t[\"level\"] = {},\n\t\t\t[\"realm\"] = \"Whitemane\",\n"
          "\t\t\t[\"pos\"] = {{\n\t\t\t\t{{\n\t\t\t\t\t[\"x\"] = 0.{},\n\t\t\t\t\t[\"y\"] = 0.{},\n\t\t\t\t}}, -- [1]\n"
          "\t\t\t\t{{\n\t\t\t\t\t[\"x\"] = 0.{},\n\t\t\t\t\t[\"y\"] = 0.{},\n\t\t\t\t}}, -- [2]\n\t\t\t}},\n"
          "\t\t\t[\"drops\"] = {{\n\t\t\t\t[\"{}\"] = {},\n\t\t\t\t[\"{}\"] = {},\n\t\t\t}},\n\t\t}},\n",
          100000 + i, i, 10 + i % 50, 1000 + i % 9000, 2000 + i % 7000, 3000 + i % 6000, 4000 + i % 5000,
          5000 + i % 900, i % 17, 6000 + i % 800, i % 5);
    }
    out << "\t},\n";
  }
  out << "}\n";
  return out ? 0 : 1;
}

int Report(const std::filesystem::path& game) {
  const auto file = game / "_classic_era_/WTF/Account/ACCOUNT/SavedVariables/Wayloom.lua";
  const uintmax_t bytes = std::filesystem::file_size(file);
  const auto start = steady_clock::now();
  const kv::wow::Flavor flavor{"_classic_era_", (game / "_classic_era_").string(), "1.2.0"};
  auto world = kv::contribute::CollectWorldData({flavor}, {"Thrall", "Whitemane", "ACCOUNT"});
  const auto collected = steady_clock::now();
  kv::contribute::Report report;
  report.install = "0123456789abcdef0123456789abcdef";
  report.app = "bench";
  report.world = world.world;
  const kv::contribute::Encoded encoded = kv::contribute::Encode(report);
  const auto encoded_at = steady_clock::now();
  const std::string gzipped = kv::contribute::Gzip(encoded.body);
  const auto end = steady_clock::now();
  size_t entries = 0;
  for (const auto& table : world.world->tables) entries += table.size();
  std::printf("account file %.1f MB, %zu entries: collect %.0f ms, encode and hash %.0f ms, gzip %.0f ms, "
              "total %.0f ms; body %.1f MB, compressed %.1f MB; peak resident %ld MiB\n",
              bytes / 1e6, entries, Ms(collected - start), Ms(encoded_at - collected), Ms(end - encoded_at),
              Ms(end - start), encoded.body.size() / 1e6, gzipped.size() / 1e6, PeakMiB());
  return 0;
}

// A core watching the game folder, served on 127.0.0.1.
struct Served {
  explicit Served(const std::string& game) {
    char folder[] = "/tmp/kv-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::exit(1);
    store = std::move(*kv::config::Store::Load(std::string(folder) + "/settings",
                                               kv::secret::Sealer(std::string(folder) + "/seal.key")));
    (void)store->Update([&](kv::config::Settings& s) { s.wowRoot = game; });
    app = kv::app::App::New("bench", store.get(), nullptr, kv::advisor::ClaudeFactory);
    app->Share->UseAddresses({service.url(), "help@example.com", ""});
    auto fd = kv::platform::ListenTCP("127.0.0.1", 0);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    getsockname(*fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    server = std::make_unique<kv::web::HttpServer>(app->Handler(port));
    serving = std::thread([this, fd = *fd] { (void)server->Serve(fd); });
    running = std::thread([this] { app->Run(run); });
    for (int i = 0; i < 600 && app->Engine->Characters().empty(); ++i) std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(1s);  // the rest of the first scan
    cookie = {{"Cookie", "korvel_companion=" + store->Token()}};
  }
  ~Served() {
    run.Cancel();
    running.join();
    server->Shutdown(3s);
    serving.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  kv::testing::FakeMakerService service;
  std::unique_ptr<kv::config::Store> store;
  std::unique_ptr<kv::app::App> app;
  std::unique_ptr<kv::web::HttpServer> server;
  std::thread serving, running;
  const kv::Context run = kv::Context::Background().WithCancel();
  int port = 0;
  kv::http::Headers cookie;
};

int Preview(const std::string& game) {
  Served served(game);
  for (int i = 0; i < 200; ++i) served.app->Logf("Read Hero{} of Whitemane at {}/WTF", i, game);
  std::vector<double> ms;
  size_t bytes = 0;
  for (int i = 0; i < 100; ++i) {
    const auto start = steady_clock::now();
    auto res = kv::http::Client().Do(kv::Context::Background(),
                                     {.url = served.Url("/api/issue?character="), .headers = served.cookie});
    ms.push_back(Ms(steady_clock::now() - start));
    if (!res || res->status != 200) return 1;
    bytes = res->body.size();
  }
  std::printf("%zu characters, 200 log lines, answer %zu bytes\n", served.app->Engine->Characters().size(), bytes);
  Percentiles("GET /api/issue", ms);
  // The same work in the process, without the socket, in its two parts.
  std::vector<double> gather, details;
  for (int i = 0; i < 100; ++i) {
    const auto start = steady_clock::now();
    const kv::contribute::IssueInputs inputs = served.app->Share->IssueInputs();
    const auto gathered = steady_clock::now();
    (void)kv::contribute::Digest(kv::contribute::IssueDetailsFor(inputs, ""));
    gather.push_back(Ms(gathered - start));
    details.push_back(Ms(steady_clock::now() - gathered));
  }
  Percentiles("  gathering (settings, detection, characters, log)", gather);
  Percentiles("  details, scrubbing and digest", details);
  std::printf("peak resident %ld MiB\n", PeakMiB());
  return 0;
}

int SendShot(const std::string& game, int count) {
  Served served(game);
  std::string picture = "\x89PNG\r\n\x1a\n";
  picture.resize(4 << 20);
  randombytes_buf(picture.data() + 8, picture.size() - 8);
  std::string data(sodium_base64_encoded_len(picture.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(data.data(), data.size(), reinterpret_cast<const unsigned char*>(picture.data()),
                    picture.size(), sodium_base64_VARIANT_ORIGINAL);
  data.pop_back();
  picture.clear();
  picture.shrink_to_fit();
  std::vector<double> ms;
  size_t body_bytes = 0;
  const long before = PeakMiB();
  for (int i = 0; i < count; ++i) {
    auto preview = kv::http::Client().Do(kv::Context::Background(),
                                         {.url = served.Url("/api/issue?character="), .headers = served.cookie});
    const std::string digest = kv::json::Parse(preview->body)->at("digest");
    const std::string body = fmt::format(
        R"({{"kind":"bug","text":"The map shows the wrong pin","email":"","character":"","includeGame":true,"digest":"{}","shot":{{"name":"shot.png","data":"{}"}}}})",
        digest, data);
    body_bytes = body.size();
    const auto start = steady_clock::now();
    auto res = kv::http::Client().Do(kv::Context::Background(),
                                     {.method = "POST", .url = served.Url("/api/issue"), .headers = served.cookie,
                                      .body = body});
    ms.push_back(Ms(steady_clock::now() - start));
    if (!res || res->status != 200) {
      std::fprintf(stderr, "%d %s\n", res ? res->status : 0, res ? res->body.c_str() : res.error().Text().c_str());
      return 1;
    }
  }
  std::printf("POST /api/issue with a 4 MiB screenshot (body %.1f MB) to the fake service\n", body_bytes / 1e6);
  Percentiles("  request to answer", ms);
  std::printf("peak resident %ld MiB before the sends, %ld MiB after (the benchmark's client and the fake "
              "service share the process)\n", before, PeakMiB());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) return Make(argv[2], std::atol(argv[3]));
  if (argc == 3 && std::strcmp(argv[1], "report") == 0) return Report(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "preview") == 0) return Preview(argv[2]);
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "send") == 0) {
    return SendShot(argv[2], argc == 4 ? std::atoi(argv[3]) : 10);
  }
  std::fprintf(stderr, "usage: contribute_bench make GAME ENTRIES | report GAME | preview GAME | send GAME [COUNT]\n");
  return 2;
}
