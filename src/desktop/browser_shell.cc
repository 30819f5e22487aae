/*
 * Opens the dashboard in the default browser, and when that fails, logs why and tells the user on
 * standard output to open the address by hand. BrowserShell's show, and run when asked to show at
 * start, both go through OpenOrExplain.
 */
#include "desktop/browser_shell.h"

#include <cstdio>

#include "platform/process.h"

namespace kv::desktop {

bool OpenOrExplain(const std::string& url, const std::string& intro, const LogLine& log) {
  const platform::OpenOutcome outcome = platform::OpenBrowser(url);
  if (outcome.status.ok()) return true;
  if (log) {
    // The address carries the dashboard's token, which stays out of the log.
    std::string said = outcome.output;
    // Every occurrence of the address is replaced, not only the first.
    for (size_t at; (at = said.find(url)) != std::string::npos;) said.replace(at, url.size(), "the start address");
    std::string line = "Couldn't open the browser: " + outcome.status.error().Text();
    if (!said.empty()) line += " (it said: " + said + ")";
    log(line);
  }
  // The advice line below is printed on every failure; the address is printed only when an intro
  // is given.
  if (!intro.empty()) std::printf("%s %s\n", intro.c_str(), url.c_str());
  std::fputs("Couldn't open the browser. Copy the address above into it.\n", stdout);
  std::fflush(stdout);
  return false;
}

BrowserShell::BrowserShell(ShellSetup setup) : setup_(std::move(setup)) {}

void BrowserShell::run(const Context& ctx, bool show_at_start) {
  // After any show at start, run only sleeps in steps of up to an hour, checking ctx between them.
  if (show_at_start) show();
  while (!ctx.Done()) (void)ctx.SleepFor(std::chrono::hours(1));
}

void BrowserShell::show() { OpenOrExplain(setup_.start_url, "Wayloom Companion is running:", setup_.log); }

}  // namespace kv::desktop
