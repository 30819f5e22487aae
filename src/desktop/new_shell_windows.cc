#include "desktop/browser_shell.h"
#include "desktop/new_shell.h"
#include "platform/fatal_error.h"

namespace kv::desktop {

// The dashboard opens in the player's browser; Windows has no window of
// the program's own yet.
std::unique_ptr<Shell> NewShell(ShellSetup setup) { return std::make_unique<BrowserShell>(std::move(setup)); }

// The program has no console on Windows: the error goes into a message box.
void ShowFatalError(const std::string& text) { platform::ShowFatalError(text); }

}  // namespace kv::desktop
