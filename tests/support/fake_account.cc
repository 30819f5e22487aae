#include "support/fake_account.h"

#include "base/gzip.h"

namespace kv::testing {

FakeAccount::FakeAccount() {
  SetDefault(Sent(true));
  Route("POST", R"(/v1/coach/recap-email)");
  Route("PUT", R"(/v1/account/phone)");
  Route("DELETE", R"(/v1/account/phone)");
  Start();
}

std::vector<Recorded> FakeAccount::PhoneRequests() const {
  std::vector<Recorded> out;
  for (Recorded request : Requests()) {
    if (request.path != "/v1/account/phone") continue;
    if (request.Header("Content-Encoding") == "gzip") {
      request.body = Gunzip(request.body, 64 << 20).value_or("<not gzip>");
    }
    out.push_back(std::move(request));
  }
  return out;
}

Scripted FakeAccount::Sent(bool sent) { return Scripted{200, json::Json{{"sent", sent}}.dump()}; }

Scripted FakeAccount::Error(int status, const std::string& message) {
  return Scripted{status, json::Json{{"error", {{"message", message}}}}.dump()};
}

}  // namespace kv::testing
