// BrowserShell: the desktop shell used when the program has no window of
// its own: the dashboard opens in the user's default browser, and showing
// the "window" opens it there again. Safe from any thread.
#pragma once

#include <functional>
#include <string>

#include "base/context.h"

namespace kv::startup {

class BrowserShell {
 public:
  BrowserShell(std::string dir, std::string start_url, std::function<void()> quit);

  // Opens the dashboard when `show_at_start`, then waits until `ctx` ends.
  void run(const Context& ctx, bool show_at_start);
  // Brings the dashboard to the front: opens the start address again.
  void show();

 private:
  void open();

  // Constant after construction.
  const std::string dir_;
  const std::string start_url_;
  const std::function<void()> quit_;
};

// Opens `url` in the default browser, or says how to do it by hand.
void OpenOrExplain(const std::string& url);

}  // namespace kv::startup
