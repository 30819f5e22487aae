/*
 * Sets HOME and the XDG variables, then checks that absolute values win and relative ones fall
 * back under $HOME. With neither variable set, the error must name both.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/scoped_env.h"

namespace kv::platform {
namespace {

TEST(PathsTest, XdgFoldersAndFallbacks) {
  testing::ScopedEnv home("HOME", "/home/thrall"), config("XDG_CONFIG_HOME", "/cfg"),
      data("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(*UserConfigDir(), "/cfg");
  EXPECT_EQ(*UserDataDir(), "/home/thrall/.local/share");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // ignored: not absolute
  EXPECT_EQ(*UserConfigDir(), "/home/thrall/.config");
  // With both unset, XdgDir has nothing to fall back on.
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigDir().error().Text(), "neither $XDG_CONFIG_HOME nor $HOME are defined");
}

TEST(PathsTest, SelfPathIsThisTestProgram) {
  const std::string self = SelfPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.front(), '/');
  // Assumes the test binary's name contains "platform_test".
  EXPECT_NE(self.find("platform_test"), std::string::npos);
}

}  // namespace
}  // namespace kv::platform
