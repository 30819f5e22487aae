// The account state's sign-in generations: work of an ended sign-in stores
// nothing, and a sign-out forgets the account.
#include "app/account_state.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

TEST(AccountStateTest, WorkOfAnEndedSignInStoresNothing) {
  AccountState state;
  const auto first = state.SignedIn(CoachAccount{.email = "a@b.c", .goldLeft = 3});
  state.SetDevices(first, {Device{"d1", "Desk", 0, true}});
  state.SignedOut("");
  const auto second = state.SignedIn(CoachAccount{.email = "a@b.c", .goldLeft = 5});
  EXPECT_NE(first, second);

  bool stored = false;
  EXPECT_FALSE(state.IfCurrent(first, [&] { stored = true; }));
  EXPECT_FALSE(stored);
  EXPECT_FALSE(state.SetAccount(first, CoachAccount{.goldLeft = 0}));
  state.SetDevices(first, {Device{"d9", "Old", 0, false}});
  EXPECT_EQ(state.Account()->goldLeft, 5);
  EXPECT_TRUE(state.View(true, true, "a@b.c", false).devices.empty());
  EXPECT_TRUE(state.IfCurrent(second, [&] { stored = true; }));
  EXPECT_TRUE(stored);
}

TEST(AccountStateTest, ASignOutForgetsTheAccountAndAnOwedKeyRemoval) {
  AccountState state;
  state.CodeSent("a@b.c");
  const auto generation = state.SignedIn(CoachAccount{.email = "a@b.c"});
  state.SetDevices(generation, {Device{"d1", "Desk", 0, true}});
  EXPECT_TRUE(state.BeginKeysOff());
  EXPECT_FALSE(state.BeginKeysOff());
  state.SignedOut("Your Wayloom sign-in ended. Sign in again.");
  EXPECT_FALSE(state.KeysOffOwed());
  const coachView view = state.View(true, false, "", true);
  EXPECT_FALSE(view.account);
  EXPECT_TRUE(view.devices.empty());
  EXPECT_FALSE(view.keepKeys);
  EXPECT_EQ(view.error, "Your Wayloom sign-in ended. Sign in again.");
  EXPECT_EQ(json::Encode(view),
            R"({"available":true,"signedIn":false,"error":"Your Wayloom sign-in ended. Sign in again.","keepKeys":false})");
}

}  // namespace
}  // namespace kv::app
