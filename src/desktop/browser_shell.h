// BrowserShell: the desktop shell used when the program has no window of
// its own: the dashboard opens in the user's default browser, and showing
// the "window" opens it there again. Safe from any thread.
#pragma once

#include <functional>
#include <string>

#include "base/context.h"

namespace kv::startup {

// Receives why the browser could not be opened, with what the opener
// printed, for the activity log; the opener's own output never reaches the
// terminal directly.
using OpenerLog = std::function<void(const std::string& line)>;

class BrowserShell {
 public:
  BrowserShell(std::string dir, std::string start_url, std::function<void()> quit, OpenerLog log);

  // Opens the dashboard when `show_at_start`, then waits until `ctx` ends.
  void run(const Context& ctx, bool show_at_start);
  // Brings the dashboard to the front: opens the start address again.
  void show();

 private:
  // Constant after construction.
  const std::string dir_;
  const std::string start_url_;
  const std::function<void()> quit_;
  const OpenerLog log_;
};

// Opens `url` in the default browser; when that fails, prints `intro` (if
// any) with the address and says how to open it by hand. Returns whether it
// opened.
bool OpenOrExplain(const std::string& url, const std::string& intro, const OpenerLog& log);

}  // namespace kv::startup
