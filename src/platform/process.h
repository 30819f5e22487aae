// Starting other programs without waiting for them: the browser, and a new
// copy of this program after an update. Safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace kv::platform {

// Starts `argv[0]` (looked up in PATH) with the arguments, sharing this
// process's standard input, output and error, and returns once it has
// started; the new process is not a child that must be waited for. An error
// when it cannot be started.
Status StartDetached(const std::vector<std::string>& argv);

// Opens an address in the user's default browser (xdg-open).
Status OpenBrowser(const std::string& url);

}  // namespace kv::platform
