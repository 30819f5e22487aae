// FakeBattleNetOAuth: the Battle.net OAuth host on 127.0.0.1. GET /authorize
// checks the client and sends the browser back to redirect_uri with a code
// and the state; POST /token checks HTTP Basic authentication and the form,
// and grants tokens for "authorization_code" (a code it issued, with the
// same redirect_uri) and "client_credentials". Queued overrides answer
// instead, for failure cases. Safe from any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "support/local_server.h"
#include "support/override_queue.h"

namespace kv::testing {

class FakeBattleNetOAuth {
 public:
  FakeBattleNetOAuth(std::string client_id, std::string secret);

  std::string url(const std::string& path = "") const { return server_.url(path); }
  OverrideQueue& overrides() { return overrides_; }

  // The token the next grant hands out, and its expires_in.
  void SetNextToken(std::string access, long long expires_in = 86399);
  // Tokens granted so far, per grant type.
  int Granted(const std::string& grant_type) const;

 private:
  void Authorize(const web::Request& request, web::Response& response);
  void Token(const web::Request& request, web::Response& response);

  const std::string client_id_;
  const std::string secret_;

  mutable std::mutex mu_;
  std::map<std::string, std::string> codes_;  // code → redirect_uri
  std::map<std::string, int> granted_;
  std::string next_access_ = "user-token-1";
  long long next_expires_in_ = 86399;
  int serial_ = 0;

  OverrideQueue overrides_;
  LocalServer server_;  // last: stops before the members above go
};

// "a=1&b=2" into a map, values decoded.
std::map<std::string, std::string> ParseForm(std::string_view text);

}  // namespace kv::testing
