#include "desktop/edge_app.h"
#include "desktop/new_shell.h"
#include "desktop/tray_shell.h"
#include "platform/fatal_error.h"

namespace kv::desktop {

// The tray icon, with the dashboard in an Edge app window where Edge is
// installed and in the default browser otherwise.
std::unique_ptr<Shell> NewShell(ShellSetup setup) {
  std::optional<std::string> edge = FindEdge();
  if (!edge && setup.log) setup.log("Microsoft Edge isn't installed, so the dashboard opens in the default browser.");
  return std::make_unique<TrayShell>(std::move(setup), std::move(edge));
}

// The program has no console on Windows: the error goes into a message box.
void ShowFatalError(const std::string& text) { platform::ShowFatalError(text); }

}  // namespace kv::desktop
