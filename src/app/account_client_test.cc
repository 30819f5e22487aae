// One account-service call against the fake service on 127.0.0.1: what is
// sent, and how each kind of failure reaches the player.
#include "app/account_client.h"

#include <gtest/gtest.h>

#include "support/fake_account.h"
#include "support/local_server.h"

namespace kv::app {
namespace {

using testing::FakeAccount;
using testing::Scripted;

struct accountName {
  std::string email;
};
KV_JSON_FIELDS(accountName, json::Field("email", &accountName::email))

TEST(AccountClientTest, SendsJsonWithTheTokenOnlyWhenThereIsOne) {
  FakeAccount fake;
  const AccountClient client([&] { return fake.url(); });
  ASSERT_TRUE(client.coachCall(Context::Background(), "POST", "/v1/coach/login", "", accountName{"a@b.c"}));
  auto login = fake.LastRequest();
  EXPECT_EQ(login.Header("Content-Type"), "application/json");
  EXPECT_FALSE(login.HasHeader("Authorization"));
  EXPECT_EQ(login.body, R"({"email":"a@b.c"})");

  const std::string token = fake.SignIn("Desk");
  accountName reply;
  ASSERT_TRUE(client.coachCall(Context::Background(), "GET", "/v1/coach/account", token, NoBody{}, &reply));
  EXPECT_EQ(fake.LastRequest().Header("Authorization"), "Bearer " + token);
  EXPECT_EQ(fake.LastRequest().body, "");
}

TEST(AccountClientTest, FailuresBecomeSentences) {
  FakeAccount fake;
  const int closed = testing::FreePort();
  struct Case {
    const char* name;
    std::optional<Scripted> answer;
    std::string server;  // "" means the fake
    std::string token;
    std::string shown;
    bool signed_out = false;
  } cases[] = {
      {"401 with a token", FakeAccount::Error(401, "token expired"), "", "t", "signed out", true},
      {"401 without a token keeps the message", FakeAccount::Error(401, "Wrong code."), "", "", "Wrong code."},
      {"the service's message", FakeAccount::Error(429, "Too many codes. Wait a minute."), "", "t",
       "Too many codes. Wait a minute."},
      {"no message", Scripted{503, "<html>busy</html>", {}, {}, "text/html"}, "", "t", "Wayloom server error (503)"},
      {"an empty message", FakeAccount::Error(500, ""), "", "t", "Wayloom server error (500)"},
      {"nothing listening", std::nullopt, "http://127.0.0.1:" + std::to_string(closed), "t",
       std::string(kUnreachable)},
      {"no address", std::nullopt, "-", "t", std::string(kNotAvailable)},
      {"plain http elsewhere", std::nullopt, "http://example.com", "t", std::string(kPlainHttp)},
  };
  for (const auto& c : cases) {
    if (c.answer) fake.Enqueue(*c.answer);
    const std::string server = c.server.empty() ? fake.url() : c.server == "-" ? "" : c.server;
    const AccountClient client([&] { return server; });
    accountName reply;
    const Status called = client.coachCall(Context::Background(), "GET", "/v1/coach/account", c.token, NoBody{}, &reply);
    ASSERT_FALSE(called) << c.name;
    EXPECT_EQ(called.error().ShownText(), c.shown) << c.name;
    EXPECT_EQ(called.error().Is(kSignedOut), c.signed_out) << c.name;
  }
}

TEST(AccountClientTest, AReplyIsReadUpToOneMebibyte) {
  FakeAccount fake;
  const AccountClient client([&] { return fake.url(); });
  const std::string token = fake.SignIn("Desk");
  fake.Enqueue(Scripted{200, R"({"email":")" + std::string(kAccountReplyCap, 'a') + R"("})"});
  accountName reply;
  EXPECT_FALSE(client.coachCall(Context::Background(), "GET", "/v1/coach/account", token, NoBody{}, &reply));
  fake.Enqueue(Scripted{200, R"({"email":")" + std::string(1000, 'a') + R"("})"});
  ASSERT_TRUE(client.coachCall(Context::Background(), "GET", "/v1/coach/account", token, NoBody{}, &reply));
  EXPECT_EQ(reply.email.size(), 1000u);
}

TEST(AccountAddressTest, PlainHttpOnlyToThisComputer) {
  for (const std::string ok : {"https://api.example.com", "http://127.0.0.1:8080", "http://127.9.8.7",
                               "http://localhost:1/x", "http://LOCALHOST", "http://[::1]:9000"}) {
    EXPECT_TRUE(CheckedAccountAddress(ok)) << ok;
  }
  for (const std::string refused : {"http://example.com", "http://192.168.1.5:80", "http://127.0.0.1.example.com",
                                    "http://localhost.example.com", "http://127.0.0.1@example.com",
                                    "http://[::2]", "http://128.0.0.1", "http://127.0.0.256", "ftp://127.0.0.1"}) {
    const auto checked = CheckedAccountAddress(refused);
    ASSERT_FALSE(checked) << refused;
    EXPECT_EQ(checked.error().Text(), kPlainHttp) << refused;
  }
  EXPECT_EQ(CheckedAccountAddress("").error().Text(), kNotAvailable);
}

}  // namespace
}  // namespace kv::app
