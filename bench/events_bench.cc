// Live-update stream figures, measured in one process over real sockets:
//  - fan-out: K open streams, one change, time until every stream has the
//    new state (median and worst of many changes);
//  - connect: clients that open a stream, read the first state and leave,
//    as fast as they can (streams per second, latency percentiles).
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "advisor/selection.h"
#include "app/app.h"
#include "web/http_server.h"
#include "base/http_client.h"
#include "platform/net.h"

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

double Ms(steady_clock::duration d) { return duration<double, std::milli>(d).count(); }

void Report(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  std::printf("%s: n=%zu p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, worst %.2f ms\n", what, ms.size(),
              at(0.5), at(0.9), at(0.99), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int streams = argc > 1 ? std::atoi(argv[1]) : 20;
  char folder[] = "/tmp/kv-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  auto store = kv::config::Store::Load(std::string(folder) + "/settings",
                                       kv::secret::Sealer(std::string(folder) + "/seal.key"));
  if (!store) return 1;
  auto app = kv::app::App::New("bench", store->get(), nullptr, kv::advisor::ClaudeFactory);
  auto fd = kv::platform::ListenTCP("127.0.0.1", 0);
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(*fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  kv::web::HttpServer server(app->Handler(port));
  std::thread serving([&] { (void)server.Serve(*fd); });
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/events";
  const kv::http::Headers cookie = {{"Cookie", "korvel_companion=" + (*store)->Token()}};

  // Fan-out.
  std::atomic<int> seen{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int i = 0; i < streams; ++i) {
    readers.emplace_back([&] {
      (void)kv::http::Client().Stream(kv::Context::Background(),
                                      {.url = url, .headers = cookie, .timeout = 600s},
                                      [&](std::string_view line) {
                                        if (line.starts_with("data: ")) ++seen;
                                        return !done.load();
                                      });
    });
  }
  while (seen.load() < streams) std::this_thread::sleep_for(1ms);
  std::vector<double> fanout;
  for (int round = 0; round < 50; ++round) {
    const int before = seen.load();
    const auto start = steady_clock::now();
    app->Logf("change {}", round);
    while (seen.load() < before + streams) std::this_thread::sleep_for(50us);
    fanout.push_back(Ms(steady_clock::now() - start));
  }
  std::printf("fan-out to %d open streams (includes the 100 ms settling wait):\n", streams);
  Report("  change to every stream", fanout);
  done = true;
  app->broadcast();
  for (auto& t : readers) t.join();

  // Connect, read the first state, leave.
  std::vector<std::vector<double>> per_client(4);
  const auto start = steady_clock::now();
  std::vector<std::thread> clients;
  for (auto& samples : per_client) {
    clients.emplace_back([&] {
      while (steady_clock::now() - start < 5s) {
        const auto t0 = steady_clock::now();
        (void)kv::http::Client().Stream(kv::Context::Background(), {.url = url, .headers = cookie},
                                        [](std::string_view line) { return !line.starts_with("data: "); });
        samples.push_back(Ms(steady_clock::now() - t0));
      }
    });
  }
  for (auto& t : clients) t.join();
  std::vector<double> all;
  for (auto& s : per_client) all.insert(all.end(), s.begin(), s.end());
  std::printf("open a stream and read the first state, 4 clients for 5 s: %.0f streams/s\n",
              all.size() / Ms(steady_clock::now() - start) * 1000);
  Report("  per stream", all);

  server.Shutdown(3s);
  serving.join();
  std::filesystem::remove_all(folder);
  return 0;
}
