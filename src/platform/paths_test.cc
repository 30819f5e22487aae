#include "platform/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace kv::platform {
namespace {

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PathsTest, XdgFoldersAndFallbacks) {
  EnvGuard home("HOME"), config("XDG_CONFIG_HOME"), data("XDG_DATA_HOME");
  setenv("HOME", "/home/thrall", 1);
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(*UserConfigDir(), "/cfg");
  EXPECT_EQ(*UserDataDir(), "/home/thrall/.local/share");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // ignored: not absolute
  EXPECT_EQ(*UserConfigDir(), "/home/thrall/.config");
  unsetenv("HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigDir().error().Text(), "neither $XDG_CONFIG_HOME nor $HOME are defined");
}

TEST(PathsTest, SelfPathIsThisTestProgram) {
  const std::string self = SelfPath();
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.front(), '/');
  EXPECT_NE(self.find("platform_test"), std::string::npos);
}

}  // namespace
}  // namespace kv::platform
