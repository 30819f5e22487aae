// BrowserShell: the shell used when the program has no window of its own:
// the dashboard opens in the user's default browser, and showing the
// "window" opens it there again. Safe from any thread.
#pragma once

#include <string>

#include "desktop/shell.h"

namespace kv::desktop {

class BrowserShell : public Shell {
 public:
  explicit BrowserShell(ShellSetup setup);

  // Opens the dashboard when `show_at_start`, then waits until `ctx` ends.
  void run(const Context& ctx, bool show_at_start) override;
  // Opens the start address again.
  void show() override;
  // There is no tray to take away.
  void exitUI() override {}

 private:
  const ShellSetup setup_;  // constant after construction
};

// Opens `url` in the default browser; when that fails, prints `intro` (if
// any) with the address and says how to open it by hand. `log` (if set)
// receives why, with what the opener printed; the opener's own output never
// reaches the terminal directly. Returns whether it opened.
bool OpenOrExplain(const std::string& url, const std::string& intro, const LogLine& log);

}  // namespace kv::desktop
