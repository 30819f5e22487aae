// Picks the shell start-up runs: the program's own window with a tray icon
// when this build has it and the session names a display, otherwise the
// user's default browser.
#pragma once

#include <memory>

#include "desktop/shell.h"

namespace kv::desktop {

std::unique_ptr<Shell> NewShell(ShellSetup setup);

}  // namespace kv::desktop
