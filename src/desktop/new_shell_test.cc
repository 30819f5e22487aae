#include "desktop/new_shell.h"

#include <gtest/gtest.h>

#include "desktop/browser_shell.h"
#include "support/scoped_env.h"

namespace kv::desktop {
namespace {

// A session without a display gets the browser, whatever this build has.
TEST(NewShellTest, NoDisplayMeansTheBrowser) {
  testing::ScopedEnv x11("DISPLAY", nullptr);
  testing::ScopedEnv wayland("WAYLAND_DISPLAY", "");
  const auto shell = NewShell({.dir = "unused", .start_url = "http://127.0.0.1:1/"});
  EXPECT_NE(dynamic_cast<BrowserShell*>(shell.get()), nullptr);
}

}  // namespace
}  // namespace kv::desktop
