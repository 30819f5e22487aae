// What start-up needs of the desktop: the shell it runs (the program's own
// window with a tray icon when this copy has it and the session names a
// display, otherwise the user's default browser), and a fatal error shown
// where the user sees it.
#pragma once

#include <memory>
#include <string>

#include "desktop/shell.h"

namespace kv::desktop {

std::unique_ptr<Shell> NewShell(ShellSetup setup);

// Shows a fatal start-up error in a dialog and returns once it is closed;
// does nothing without a display or the window module (the caller prints
// the error as well).
void ShowFatalError(const std::string& text);

}  // namespace kv::desktop
