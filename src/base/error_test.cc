/*
 * Checks one chain (a plain cause, wrapped, inside a user sentence, wrapped again) for what Text,
 * Detail and FindUser return, and that Is and ContractGot look through wrappers.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

const Sentinel kGone{"gone"};

TEST(ErrorTest, ChainsReadLikeGo) {
  const Error cause("connection refused");
  const Error user = Error::User("Claude couldn't be reached.", Error::Wrap("POST", cause));
  const Error wrapped = Error::Wrap("advice", user);

  EXPECT_EQ(user.Text(), "Claude couldn't be reached.");
  EXPECT_EQ(user.Detail(), "Claude couldn't be reached. (POST: connection refused)");
  // The outer wrap shows the user sentence, not the POST cause the sentence hides.
  EXPECT_EQ(wrapped.Text(), "advice: Claude couldn't be reached.");

  // The sentence is found through wrappers; its cause is the technical part.
  const Error* found = wrapped.FindUser();
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Text(), "Claude couldn't be reached.");
  ASSERT_NE(found->Cause(), nullptr);
  EXPECT_EQ(found->Cause()->Text(), "POST: connection refused");
  EXPECT_EQ(cause.FindUser(), nullptr);
  EXPECT_EQ(Error::User("No key.").FindUser()->Cause(), nullptr);

  EXPECT_TRUE(Error::Wrap("read", kGone).Is(kGone));
  // Matching text is not enough; Is needs the same Sentinel object.
  EXPECT_FALSE(Error("gone").Is(kGone));  // same text, not the sentinel
  EXPECT_EQ(Error::Wrap("read", Error::Contract(2, "newer")).ContractGot(), 2);
  EXPECT_FALSE(cause.ContractGot());
}

}  // namespace
}  // namespace kv
