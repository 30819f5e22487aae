// FakeBnetBroker: the maker's Battle.net broker on 127.0.0.1. The browser's
// GET /bnet/login keeps the challenge and sends the browser to the local
// /bnet/done on the given port with the state and a handoff; POST
// /bnet/token hands out the token only for a known handoff whose verifier
// hashes to the kept challenge. Queued overrides answer instead. Safe from
// any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "support/local_server.h"
#include "support/override_queue.h"

namespace kv::testing {

class FakeBnetBroker {
 public:
  FakeBnetBroker();

  std::string url(const std::string& path = "") const { return server_.url(path); }
  OverrideQueue& overrides() { return overrides_; }
  void SetNextToken(std::string access, long long expires_in = 86399);

 private:
  void Login(const web::Request& request, web::Response& response);
  void Token(const web::Request& request, web::Response& response);

  mutable std::mutex mu_;
  std::map<std::string, std::string> challenges_;  // handoff → challenge
  std::string next_access_ = "broker-token-1";
  long long next_expires_in_ = 86399;
  int serial_ = 0;

  OverrideQueue overrides_;
  LocalServer server_;  // last: stops before the members above go
};

}  // namespace kv::testing
