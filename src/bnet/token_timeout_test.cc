// A token host that never answers must not hold a sign-in: both token
// requests give up after 20 seconds.
#include <gtest/gtest.h>

#include <future>

#include "bnet/broker.h"
#include "bnet/oauth.h"
#include "support/fake_bnet_broker.h"
#include "support/fake_bnet_oauth.h"

namespace kv::bnet {
namespace {

TEST(TokenTimeoutTest, SlowTokenHostsAreGivenUpOn) {
  testing::FakeBattleNetOAuth oauth("client", "secret");
  testing::FakeBnetBroker broker;
  testing::Scripted slow = testing::Reply(200, R"({"access_token":"late","expires_in":60})");
  slow.delay = std::chrono::seconds(25);
  oauth.overrides().Enqueue(slow);
  broker.overrides().Enqueue(slow);
  const auto now = std::chrono::system_clock::now();
  auto exchanged = std::async(std::launch::async, [&] {
    return Exchange(Context::Background(), oauth.url(), "client", "secret", "c",
                    "http://localhost:1/bnet/callback", now);
  });
  auto brokered = BrokerToken(Context::Background(), broker.url(), "h", "v", now);
  // Had they waited, both hosts would have handed out a token.
  ASSERT_FALSE(brokered.ok());
  EXPECT_NE(brokered.error().Text().find("timed out after 20"), std::string::npos) << brokered.error().Text();
  auto exchanged_token = exchanged.get();
  ASSERT_FALSE(exchanged_token.ok());
  EXPECT_NE(exchanged_token.error().Text().find("timed out after 20"), std::string::npos)
      << exchanged_token.error().Text();
}

}  // namespace
}  // namespace kv::bnet
