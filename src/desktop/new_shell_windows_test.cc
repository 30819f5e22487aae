#include <gtest/gtest.h>

#include "desktop/browser_shell.h"
#include "desktop/new_shell.h"

namespace kv::desktop {
namespace {

// Windows has no window of the program's own yet: the dashboard goes to the
// browser, whatever the environment says.
TEST(NewShellWindowsTest, TheDashboardOpensInTheBrowser) {
  const auto shell = NewShell({.dir = "C:/unused", .start_url = "http://127.0.0.1:1/"});
  EXPECT_NE(dynamic_cast<BrowserShell*>(shell.get()), nullptr);
}

}  // namespace
}  // namespace kv::desktop
