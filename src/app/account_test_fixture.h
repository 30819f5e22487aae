// AccountTest: the core over a real socket with its account service pointed
// at a fresh fake on 127.0.0.1, and the steps the player takes to sign in.
#pragma once

#include <string>

#include "app/app_server_test_fixture.h"
#include "base/json_parse.h"
#include "support/fake_account.h"
#include "support/scoped_env.h"

namespace kv::app {

class AccountTest : public AppServerTest {
 protected:
  json::Json Answer(const http::Response& res) { return json::Parse(res.body).value_or(json::Json()); }
  json::Json Coach() { return app_->state(port_).ai.coach; }

  // Asks for a code for `email` and signs in with it.
  void SignIn(const std::string& email = "thrall@example.com") {
    ASSERT_EQ(PostJSON("/api/coach/login", json::Json{{"email", email}}.dump()).status, 200);
    const auto verified = PostJSON("/api/coach/verify", R"({"code":"123456"})");
    ASSERT_EQ(verified.status, 200) << verified.body;
    app_->WaitForAccountTasks();
  }

  bool Logged(const std::string& text) {
    for (const auto& line : app_->state(port_).log) {
      if (line.text == text) return true;
    }
    return false;
  }

  // The requests the fake got for `method` `path`.
  size_t Calls(const std::string& method, const std::string& path) {
    size_t n = 0;
    for (const auto& r : account_.Requests()) n += r.method == method && r.path == path;
    return n;
  }

  testing::FakeAccount account_;
  testing::ScopedEnv coach_server_{"KV_COACH_SERVER", account_.url().c_str()};
};

}  // namespace kv::app
