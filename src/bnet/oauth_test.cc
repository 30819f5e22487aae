/*
 * Tests of the OAuth helpers against a fake Battle.net OAuth host, which issues codes from
 * /authorize and tokens from /token and can be made to answer with queued replies. They cover the
 * authorize address, the code exchange and its errors, how every shape of token reply maps to a
 * lifetime or an error, and the caching and dropping done by AppTokens.
 */
#include "bnet/oauth.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/http_client.h"
#include "bnet/errors.h"
#include "support/fake_bnet_oauth.h"

namespace kv::bnet {
namespace {

using testing::FakeBattleNetOAuth;
using testing::Reply;
using testing::Scripted;

// A fixed time makes each expiry an exact value to compare.
const SystemTime kNow = std::chrono::system_clock::from_time_t(1800000000);

// The space in "id 1" becomes '+', and the redirect's ':' and '/' are percent-encoded.
TEST(OAuthTest, AuthorizeAddressCarriesTheSortedQuery) {
  EXPECT_EQ(AuthorizeURL("https://oauth.example", "id 1", "http://localhost:5/bnet/callback", "st"),
            "https://oauth.example/authorize?client_id=id+1&redirect_uri=http%3A%2F%2Flocalhost%"
            "3A5%2Fbnet%2Fcallback&response_type=code&scope=openid+wow.profile&state=st");
}

TEST(OAuthTest, ExchangesACodeWithBasicAuthentication) {
  FakeBattleNetOAuth oauth("client", "s3cret");
  oauth.SetNextToken("user-abc", 3600);
  // The browser's part: /authorize hands a code to the redirect address.
  const std::string redirect = "http://localhost:47317/bnet/callback";
  http::Request authorize;
  authorize.url = AuthorizeURL(oauth.url(), "client", redirect, "state1");
  auto answer = http::Client().Do(Context::Background(), authorize);
  ASSERT_TRUE(answer.ok());
  ASSERT_EQ(answer->status, 302);
  const std::string location = answer->Header("Location");
  // Takes the text between "code=" and the first '&', so this assumes the code is the first query
  // value in Location.
  const std::string code = location.substr(location.find("code=") + 5,
                                           location.find('&') - location.find("code=") - 5);

  auto token = Exchange(Context::Background(), oauth.url(), "client", "s3cret", code, redirect, kNow);
  ASSERT_TRUE(token.ok()) << token.error().Text();
  EXPECT_EQ(token->access, "user-abc");
  EXPECT_EQ(token->expires, kNow + std::chrono::seconds(3600));

  // A code works once: reusing it fails, and a wrong secret fails with the host's own description.
  auto reused = Exchange(Context::Background(), oauth.url(), "client", "s3cret", code, redirect, kNow);
  ASSERT_FALSE(reused.ok());
  EXPECT_EQ(reused.error().Text(), "Battle.net sign-in failed: Invalid authorization code");
  auto wrong_secret =
      Exchange(Context::Background(), oauth.url(), "client", "nope", "x", redirect, kNow);
  ASSERT_FALSE(wrong_secret.ok());
  EXPECT_EQ(wrong_secret.error().Text(), "Battle.net sign-in failed: Bad client credentials");
}

// Zero, negative, missing or non-numeric lifetimes fall back to one day, and values too large for
// the type end at kMaxTokenLifetime. Each failing case needs only its expected text to appear in
// the error.
TEST(OAuthTest, TokenRepliesOfEveryShape) {
  const auto day = std::chrono::seconds(86400);
  const auto cap = kMaxTokenLifetime;
  struct Case {
    const char* name;
    Scripted reply;
    std::optional<std::chrono::seconds> lifetime;  // nullopt: fails
    std::string error;
  };
  const Case cases[] = {
      {"lifetime given", Reply(200, R"({"access_token":"t","expires_in":7200})"),
       std::chrono::seconds(7200), ""},
      {"zero", Reply(200, R"({"access_token":"t","expires_in":0})"), day, ""},
      {"negative", Reply(200, R"({"access_token":"t","expires_in":-50})"), day, ""},
      {"missing", Reply(200, R"({"access_token":"t"})"), day, ""},
      {"a string", Reply(200, R"({"access_token":"t","expires_in":"3600"})"), day, ""},
      {"1e30", Reply(200, R"({"access_token":"t","expires_in":1e30})"), cap, ""},
      {"2^64", Reply(200, R"({"access_token":"t","expires_in":18446744073709551616})"), cap, ""},
      {"no token", Reply(200, R"({"expires_in":3600})"), std::nullopt,
       "Battle.net sign-in failed: 200 OK"},
      {"not JSON", Reply(200, "<html>hello</html>"), std::nullopt,
       "Battle.net sign-in failed: 200 OK"},
      {"error as an object", Reply(400, R"({"error":{"code":1}})"), std::nullopt,
       "Battle.net sign-in failed: 400 Bad Request"},
      {"error only", Reply(400, R"({"error":"invalid_grant"})"), std::nullopt,
       "Battle.net sign-in failed: invalid_grant"},
      {"long description",
       Reply(400, R"({"error":"x","error_description":")" + std::string(5000, 'd') + "\"}"),
       std::nullopt, "Battle.net sign-in failed: " + std::string(300, 'd')},
      {"over 1 MiB",
       Reply(200, R"({"access_token":"t","pad":")" + std::string(1 << 20, 'p') + "\"}"),
       std::nullopt, "reply too large"},
  };
  // A new fake for each case keeps one case's queued reply from reaching the next.
  for (const Case& c : cases) {
    FakeBattleNetOAuth oauth("client", "secret");
    oauth.overrides().Enqueue(c.reply);
    auto token = Exchange(Context::Background(), oauth.url(), "client", "secret", "code",
                          "http://localhost:1/bnet/callback", kNow);
    if (c.lifetime) {
      ASSERT_TRUE(token.ok()) << c.name << ": " << token.error().Text();
      EXPECT_EQ(token->expires - kNow, *c.lifetime) << c.name;
    } else {
      ASSERT_FALSE(token.ok()) << c.name;
      EXPECT_NE(token.error().Text().find(c.error), std::string::npos)
          << c.name << ": " << token.error().Text();
    }
  }
}

// Four concurrent Gets share one grant. Dropping another token keeps the cache, and dropping app-1
// makes the next Get fetch app-2, the second grant.
TEST(OAuthTest, AppTokensFetchOnceKeepAndDropOnRefusal) {
  FakeBattleNetOAuth oauth("client", "secret");
  oauth.SetNextToken("app-1", 86399);
  SystemTime now = kNow;
  AppTokens tokens(oauth.url(), "client", "secret", [&now] { return now; });

  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] { EXPECT_EQ(tokens.Get(Context::Background()).value_or(""), "app-1"); });
  }
  for (auto& t : callers) t.join();
  EXPECT_EQ(oauth.Granted("client_credentials"), 1);

  tokens.Drop("someone-else");
  EXPECT_EQ(tokens.Get(Context::Background()).value_or(""), "app-1");
  EXPECT_EQ(oauth.Granted("client_credentials"), 1);

  oauth.SetNextToken("app-2", 86399);
  tokens.Drop("app-1");
  EXPECT_EQ(tokens.Get(Context::Background()).value_or(""), "app-2");

  // Near its end the token is fetched again; a failed fetch keeps the cache.
  now += std::chrono::seconds(86399 - 59);
  oauth.overrides().Enqueue(Reply(503, "down"));
  EXPECT_FALSE(tokens.Get(Context::Background()).ok());
  oauth.SetNextToken("app-3", 86399);
  EXPECT_EQ(tokens.Get(Context::Background()).value_or(""), "app-3");
  EXPECT_EQ(oauth.Granted("client_credentials"), 3);
}

}  // namespace
}  // namespace kv::bnet
