// FakeAccount: the maker's account service on 127.0.0.1, as far as the
// companion's calls go: it records each request and answers from a script
// with the service's bodies ({"sent": ...}, {"error": {"message": ...}}).
// Phone uploads arrive gzip-compressed; PhoneRequests() gives them unpacked.
#pragma once

#include <string>
#include <vector>

#include "support/scripted_server.h"

namespace kv::testing {

class FakeAccount : public ScriptedServer {
 public:
  // Serves POST /v1/coach/recap-email and PUT and DELETE
  // /v1/account/phone; by default it answers {"sent": true}.
  FakeAccount();
  // The requests to /v1/account/phone, in order, with gzip bodies unpacked
  // (a body that does not unpack is kept as "<not gzip>").
  std::vector<Recorded> PhoneRequests() const;
  // The recap-email answer.
  static Scripted Sent(bool sent);
  // The service's error body with `status`.
  static Scripted Error(int status, const std::string& message);
};

}  // namespace kv::testing
