/*
 * Serves any GET from the files the test put, with 404 for the rest, and counts every request by
 * path. Hold arms one path: the next request for it fulfils the held promise and then waits on the
 * gate until Open. The reply is chosen under the lock but the wait happens outside it, so other
 * requests keep being served meanwhile.
 */
#include "support/fake_release_host.h"

namespace kv::testing {

FakeReleaseHost::FakeReleaseHost() {
  server_.Handle("GET", "/.*", [this](const Context&, const web::Request& req, web::Response& res) {
    std::string body;
    int status = 404;
    std::shared_future<void> gate;
    {
      std::scoped_lock lock(mu_);
      ++requests_[std::string(req.path)];
      if (auto it = files_.find(std::string(req.path)); it != files_.end()) {
        status = 200;
        body = it->second;
      }
      if (req.path == hold_path_) {
        held_.set_value();
        // Clearing the path disarms the hold, so later requests go straight through. The promises
        // are single-use, so Hold and Open can each run once per object.
        hold_path_.clear();
        gate = gate_;
      }
    }
    if (gate.valid()) gate.wait();
    res.status = status;
    res.Send(body, "application/octet-stream");
  });
  server_.Start();
}

void FakeReleaseHost::Put(const std::string& path, std::string body) {
  std::scoped_lock lock(mu_);
  files_[path] = std::move(body);
}

int FakeReleaseHost::Requests(const std::string& path) {
  std::scoped_lock lock(mu_);
  // operator[] inserts 0 for a path never requested, so the count reads 0.
  return requests_[path];
}

std::future<void> FakeReleaseHost::Hold(const std::string& path) {
  std::scoped_lock lock(mu_);
  hold_path_ = path;
  gate_ = open_.get_future().share();
  return held_.get_future();
}

}  // namespace kv::testing
