// FakeAccount: the maker's account service on 127.0.0.1, as far as the
// companion's calls go: it records each request and answers from a script
// with the service's bodies ({"sent": ...}, {"error": {"message": ...}}).
#pragma once

#include <string>

#include "support/scripted_server.h"

namespace kv::testing {

class FakeAccount : public ScriptedServer {
 public:
  // Serves POST /v1/coach/recap-email; by default it answers {"sent": true}.
  FakeAccount();
  // The recap-email answer.
  static Scripted Sent(bool sent);
  // The service's error body with `status`.
  static Scripted Error(int status, const std::string& message);
};

}  // namespace kv::testing
