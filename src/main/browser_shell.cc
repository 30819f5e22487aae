/*
 * Opens the dashboard address in the default browser, or prints it with instructions when that
 * fails. run opens it once if asked, then sleeps in hour-long waits until the context ends; show
 * opens it again.
 */
#include "main/browser_shell.h"

#include <cstdio>

#include "platform/process.h"

namespace kv::startup {

void OpenOrExplain(const std::string& url) {
  if (!platform::OpenBrowser(url).ok()) {
    std::fputs("Couldn't open the browser. Copy the address above into it.\n", stdout);
    std::fflush(stdout);
  }
}

BrowserShell::BrowserShell(std::string dir, std::string start_url, std::function<void()> quit)
    : dir_(std::move(dir)), start_url_(std::move(start_url)), quit_(std::move(quit)) {}

void BrowserShell::run(const Context& ctx, bool show_at_start) {
  if (show_at_start) open();
  while (!ctx.Done()) (void)ctx.SleepFor(std::chrono::hours(1));
}

void BrowserShell::show() { open(); }

void BrowserShell::open() {
  if (platform::OpenBrowser(start_url_).ok()) return;
  // The address is printed first, so the next line can point to "the address above".
  std::printf("Wayloom Companion is running: %s\n", start_url_.c_str());
  std::fputs("Couldn't open the browser. Copy the address above into it.\n", stdout);
  std::fflush(stdout);
}

}  // namespace kv::startup
