#include "desktop/new_shell.h"

#include <cstdlib>

#include "desktop/browser_shell.h"
#ifdef KV_DESKTOP_WINDOW
#include "desktop/window_shell.h"
#endif

namespace kv::desktop {
namespace {

[[maybe_unused]] bool SessionHasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Shell> NewShell(ShellSetup setup) {
#ifdef KV_DESKTOP_WINDOW
  if (SessionHasDisplay()) return std::make_unique<WindowShell>(std::move(setup));
#endif
  return std::make_unique<BrowserShell>(std::move(setup));
}

}  // namespace kv::desktop
