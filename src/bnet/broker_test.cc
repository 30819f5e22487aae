/*
 * Runs the broker flow against FakeBnetBroker: checks the login address, checks that a handoff
 * only pays out with its own verifier, and checks how replies with odd lifetimes or errors end.
 */
#include "bnet/broker.h"

#include <gtest/gtest.h>

#include "base/http_client.h"
#include "bnet/errors.h"
#include "support/fake_bnet_broker.h"
#include "support/fake_bnet_oauth.h"

namespace kv::bnet {
namespace {

using testing::FakeBnetBroker;
using testing::Reply;
using testing::Scripted;

// A fixed now, so expiry times can be compared exactly.
const SystemTime kNow = std::chrono::system_clock::from_time_t(1800000000);

// Runs the browser's part: the login address, whose redirect carries the
// handoff.
std::string HandoffFor(const std::string& login_url) {
  // Any failure yields an empty handoff rather than an error.
  http::Request request;
  request.url = login_url;
  auto answer = http::Client().Do(Context::Background(), request);
  // The handoff is read from the query part of the 302's Location header.
  if (!answer.ok() || answer->status != 302) return "";
  const auto form = testing::ParseForm(answer->Header("Location").substr(
      answer->Header("Location").find('?') + 1));
  return form.contains("handoff") ? form.at("handoff") : "";
}

TEST(BrokerTest, LoginAddressAndTheVerifiedHandoff) {
  FakeBnetBroker broker;
  const std::string verifier = RandomHex(32);
  // The base carries extra slashes, and the expected address shows they are dropped.
  const std::string login = BrokerLoginURL(broker.url() + "//", "eu", 47317, "st", verifier);
  EXPECT_EQ(login, broker.url() + "/bnet/login?challenge=" + Challenge(verifier) +
                       "&port=47317&region=eu&state=st");

  const std::string handoff = HandoffFor(login);
  ASSERT_FALSE(handoff.empty());
  // A random verifier other than the one whose challenge was sent must be refused.
  auto wrong = BrokerToken(Context::Background(), broker.url(), handoff, RandomHex(32), kNow);
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error().Text(), "this sign-in can't be completed; start again");

  // A fresh handoff is fetched for the real verifier rather than reusing the refused one.
  const std::string second = HandoffFor(login);
  auto token = BrokerToken(Context::Background(), broker.url(), second, verifier, kNow);
  ASSERT_TRUE(token.ok()) << token.error().Text();
  EXPECT_EQ(token->access, "broker-token-1");
  // The expiry is kNow plus the reply's lifetime, here 86399 seconds.
  EXPECT_EQ(token->expires, kNow + std::chrono::seconds(86399));
}

TEST(BrokerTest, ARepliedTokenWithoutAUsableLifetimeIsAFailedSignIn) {
  struct Case {
    const char* name;
    Scripted reply;
    std::string error;  // empty: succeeds
  };
  // Lifetimes that are missing, zero, negative or not a number all fail; the server's own error
  // text is shown, and a 900-character one must come back within the size bound.
  const Case cases[] = {
      {"lifetime", Reply(200, R"({"access_token":"t","expires_in":60})"), ""},
      {"huge", Reply(200, R"({"access_token":"t","expires_in":1e30})"), ""},
      {"zero", Reply(200, R"({"access_token":"t","expires_in":0})"), "without an expiry"},
      {"negative", Reply(200, R"({"access_token":"t","expires_in":-1})"), "without an expiry"},
      {"missing", Reply(200, R"({"access_token":"t"})"), "without an expiry"},
      {"a string", Reply(200, R"({"access_token":"t","expires_in":"99"})"), "without an expiry"},
      {"own error", Reply(400, R"({"error":"handoff expired"})"), "handoff expired"},
      {"long error", Reply(400, R"({"error":")" + std::string(900, 'e') + "\"}"),
       std::string(300, 'e')},
      {"HTML", Reply(502, "<html>bad gateway</html>"), "Wayloom server: 502 Bad Gateway"},
  };
  for (const Case& c : cases) {
    // A fresh broker per case keeps one case's queued reply from reaching the next.
    FakeBnetBroker broker;
    broker.overrides().Enqueue(c.reply);
    auto token = BrokerToken(Context::Background(), broker.url(), "h", "v", kNow);
    if (c.error.empty()) {
      ASSERT_TRUE(token.ok()) << c.name << ": " << token.error().Text();
      // Even a lifetime of 1e30 seconds must end up no later than kMaxTokenLifetime after kNow.
      EXPECT_LE(token->expires - kNow, kMaxTokenLifetime) << c.name;
    } else {
      ASSERT_FALSE(token.ok()) << c.name;
      EXPECT_NE(token.error().Text().find(c.error), std::string::npos)
          << c.name << ": " << token.error().Text();
      EXPECT_LE(token.error().Text().size(), kMaxOutsideText + 40) << c.name;
    }
  }
}

}  // namespace
}  // namespace kv::bnet
