// FakeProfileApi: a Battle.net regional API host on 127.0.0.1 serving the
// profile and item-media paths the companion reads. Each request must carry
// an accepted bearer token (else 401), locale "en_US" and the expected
// namespace of its path (else 404, as the real API answers a wrong
// namespace); the bodies are the test's, by path. Queued overrides answer
// instead. Safe from any thread.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "support/local_server.h"
#include "support/override_queue.h"

namespace kv::testing {

class FakeProfileApi {
 public:
  // `flavor` and `region` make the namespaces: "profile-classic1x-us".
  FakeProfileApi(std::string flavor, std::string region);

  std::string url(const std::string& path = "") const { return server_.url(path); }
  OverrideQueue& overrides() { return overrides_; }

  void AcceptToken(const std::string& token);
  void RefuseToken(const std::string& token);
  // Answers GET `path` (e.g. "/profile/wow/character/whitemane/thrall") with
  // 200 and `body`; unknown paths answer the API's 404 body.
  void Serve(const std::string& path, std::string body);
  // The 404 body of the real API.
  static std::string NotFoundBody();

 private:
  void Answer(const web::Request& request, web::Response& response);

  const std::string flavor_;
  const std::string region_;

  mutable std::mutex mu_;
  std::set<std::string> tokens_;
  std::map<std::string, std::string> bodies_;

  OverrideQueue overrides_;
  LocalServer server_;  // last: stops before the members above go
};

}  // namespace kv::testing
