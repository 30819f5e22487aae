#include "support/fake_account.h"

namespace kv::testing {

FakeAccount::FakeAccount() {
  SetDefault(Sent(true));
  Route("POST", R"(/v1/coach/recap-email)");
  Start();
}

Scripted FakeAccount::Sent(bool sent) { return Scripted{200, json::Json{{"sent", sent}}.dump()}; }

Scripted FakeAccount::Error(int status, const std::string& message) {
  return Scripted{status, json::Json{{"error", {{"message", message}}}}.dump()};
}

}  // namespace kv::testing
