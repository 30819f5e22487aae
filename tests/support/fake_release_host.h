// For the update tests: a fake of the release host on 127.0.0.1 serving whatever the
// test put at each path, counting requests, and able to hold one request
// until the test lets it go. Safe from any thread.
#pragma once

#include <future>
#include <map>
#include <mutex>
#include <string>

#include "support/local_server.h"

namespace kv::testing {

class FakeReleaseHost {
 public:
  FakeReleaseHost();

  void Put(const std::string& path, std::string body);
  int Requests(const std::string& path);
  // The next request for `path` reports its arrival and waits for Open().
  std::future<void> Hold(const std::string& path);
  void Open() { open_.set_value(); }
  std::string url(const std::string& path = "") const { return server_.url(path); }

 private:
  std::mutex mu_;  // guards everything below
  std::map<std::string, std::string> files_;
  std::map<std::string, int> requests_;
  std::string hold_path_;
  std::promise<void> held_, open_;
  std::shared_future<void> gate_;
  // Last, so that it stops serving before the members above go.
  LocalServer server_;
};

}  // namespace kv::testing
