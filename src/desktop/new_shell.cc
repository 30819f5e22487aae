/*
 * Chooses the desktop shell from the environment: when DISPLAY or WAYLAND_DISPLAY is set and not
 * empty, the loadable window module makes the shell and shows fatal errors; otherwise the browser
 * shell is used and fatal errors are not shown.
 */
#include "desktop/new_shell.h"

#include <cstdlib>

#include "desktop/browser_shell.h"
#include "desktop/window_module.h"

namespace kv::desktop {
namespace {

bool SessionHasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Shell> NewShell(ShellSetup setup) {
  if (SessionHasDisplay()) {
    std::string why;
    if (const auto module = LoadWindowModule(why)) return std::unique_ptr<Shell>(module->new_window_shell(&setup));
    // A failed load that left no reason falls back without a log line.
    if (!why.empty() && setup.log) {
      setup.log("The program's window could not be loaded (" + why + "); the dashboard opens in the browser.");
    }
  }
  return std::make_unique<BrowserShell>(std::move(setup));
}

void ShowFatalError(const std::string& text) {
  if (!SessionHasDisplay()) return;
  std::string why;
  if (const auto module = LoadWindowModule(why)) module->show_fatal_error(text.c_str());
}

}  // namespace kv::desktop
