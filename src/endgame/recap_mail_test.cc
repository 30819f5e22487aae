/*
 * Tests SendRecapEmail against a FakeAccount that replays queued replies. One test checks the
 * path, bearer header and JSON body that were sent, and the other checks the player-facing text of
 * each failure.
 */
#include "endgame/recap_mail.h"

#include <gtest/gtest.h>

#include "support/fake_account.h"

namespace kv::endgame {
namespace {

TEST(SendRecapEmailTest, SendsTheTextWithTheBearerToken) {
  testing::FakeAccount fake;
  // A reply of sent=false still succeeds: the result carries the service's answer and is not an
  // error.
  fake.Enqueue(testing::FakeAccount::Sent(false));
  auto sent = SendRecapEmail(Context::Background(), fake.url(), "account-token", "Thrall", "Weekly recap");
  ASSERT_TRUE(sent) << sent.error().Text();
  EXPECT_FALSE(*sent);
  const auto request = fake.LastRequest();
  EXPECT_EQ(request.path, "/v1/coach/recap-email");
  EXPECT_EQ(request.Header("Authorization"), "Bearer account-token");
  EXPECT_EQ(request.Json(), (json::Json{{"character", "Thrall"}, {"text", "Weekly recap"}}));
}

TEST(SendRecapEmailTest, Failures) {
  struct Case {
    const char* name;
    testing::Scripted reply;
    std::string want;
  };
  // The 429 shows a service message replacing the generic text, the HTML body of the 503 has no
  // message so its status is shown, and a 200 without "sent" does not count as an answer.
  const Case cases[] = {
      {"sign-in ended", testing::FakeAccount::Error(401, "token expired"),
       "your Wayloom sign-in has ended: sign in again in Settings"},
      {"the service's message", testing::FakeAccount::Error(429, "Only 3 recap e-mails a day."),
       "Only 3 recap e-mails a day."},
      {"no message", testing::Scripted{503, "<html>busy</html>"}, "the Wayloom service returned an error (503)"},
      {"no answer", testing::Scripted{200, R"({"queued":true})"},
       "the Wayloom service gave an answer this program doesn't understand"},
  };
  testing::FakeAccount fake;
  for (const auto& c : cases) {
    fake.Enqueue(c.reply);
    auto sent = SendRecapEmail(Context::Background(), fake.url(), "t", "Thrall", "x");
    ASSERT_FALSE(sent) << c.name;
    EXPECT_EQ(sent.error().Text(), c.want) << c.name;
  }
  // Nothing is expected to listen on port 1 of localhost, so the call fails before any status is
  // read.
  auto unreachable = SendRecapEmail(Context::Background(), "http://127.0.0.1:1", "t", "Thrall", "x");
  ASSERT_FALSE(unreachable);
  EXPECT_TRUE(unreachable.error().Text().starts_with("can't reach the Wayloom service")) << unreachable.error().Text();
}

}  // namespace
}  // namespace kv::endgame
