#include "engine/for_game.h"

#include <gtest/gtest.h>

namespace kv::engine {
namespace {

TEST(ForGameTest, PatternsMatchPaymentTalk) {
  const struct {
    const char* text;
    bool payment;
  } cases[] = {
      {"Subscribe for more", true},     {"Try PREMIUM", true},
      {"Start a free trial", true},     {"only $5", true},
      {"only € 5", true},               {"costs 5 USD", true},
      {"9.99/month", true},             {"10 per month", true},
      {"go to checkout", true},         {"Stripe", true},
      {"billing issue", true},          {"payment failed", true},
      {"a paid tier", true},            {"your coach allowance", true},
      {"Donate now", true},             {"my Patreon", true},
      {"Sell 5 linen for 2 silver", false}, {"Buy 5 usda", false},
      {"Turn in at the Crossroads", false}, {"unpaid debts", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MentionsPayment(c.text), c.payment) << c.text;
  }
  EXPECT_TRUE(MentionsCoach("Wayloom Coach"));
  EXPECT_FALSE(MentionsCoach("Stagecoach"));
}

TEST(ForGameTest, ReplacesOrDropsWhatMatches) {
  contract::Inbox inbox;
  inbox.status = "error";
  inbox.error = "Your coach allowance is used up";
  inbox.source = "Wayloom Coach";
  inbox.headline = "Go premium";
  inbox.steps = {{"travel", "Fly to Ratchet", "", {}}, {"vendor", "Buy bags", "about $5", {}}};
  inbox.tips = {{"gear", "Equip the boots"}, {"general", "Subscribe for more"}};
  inbox.skips = {{871, "Disrupt", "Costs 5 usd"}, {872, "Far", "Too far"}};
  inbox.answer = contract::Answer{"Should I donate?", "Donate at the site"};

  const contract::Inbox game = forGame(inbox);
  EXPECT_EQ(game.error, "The Companion app couldn't get AI advice. Open the app to see why.");
  EXPECT_EQ(game.source, "Companion");
  EXPECT_EQ(game.headline, "");
  ASSERT_EQ(game.steps.size(), 1u);
  EXPECT_EQ(game.steps[0].text, "Fly to Ratchet");
  ASSERT_EQ(game.tips.size(), 1u);
  EXPECT_EQ(game.tips[0].text, "Equip the boots");
  ASSERT_EQ(game.skips.size(), 2u);
  EXPECT_EQ(game.skips[0].reason, "");
  EXPECT_EQ(game.skips[1].reason, "Too far");
  EXPECT_EQ(game.answer->text, "See the Companion app for this answer.");
  EXPECT_EQ(game.answer->question, "Should I donate?");
  // The stored advice is untouched.
  EXPECT_EQ(inbox.headline, "Go premium");
  EXPECT_EQ(inbox.steps.size(), 2u);

  contract::Inbox clean;
  clean.source = "Claude";
  clean.headline = "Turn in";
  EXPECT_EQ(forGame(clean).source, "Claude");
  EXPECT_EQ(forGame(clean).headline, "Turn in");
}

}  // namespace
}  // namespace kv::engine
