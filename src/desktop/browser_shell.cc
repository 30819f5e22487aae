#include "main/browser_shell.h"

#include <cstdio>

#include "platform/process.h"

namespace kv::startup {

bool OpenOrExplain(const std::string& url, const std::string& intro, const OpenerLog& log) {
  const platform::OpenOutcome outcome = platform::OpenBrowser(url);
  if (outcome.status.ok()) return true;
  if (log) {
    // The address carries the dashboard's token, which stays out of the log.
    std::string said = outcome.output;
    for (size_t at; (at = said.find(url)) != std::string::npos;) said.replace(at, url.size(), "the start address");
    std::string line = "Couldn't open the browser: " + outcome.status.error().Text();
    if (!said.empty()) line += " (it said: " + said + ")";
    log(line);
  }
  if (!intro.empty()) std::printf("%s %s\n", intro.c_str(), url.c_str());
  std::fputs("Couldn't open the browser. Copy the address above into it.\n", stdout);
  std::fflush(stdout);
  return false;
}

BrowserShell::BrowserShell(std::string dir, std::string start_url, std::function<void()> quit, OpenerLog log)
    : dir_(std::move(dir)), start_url_(std::move(start_url)), quit_(std::move(quit)), log_(std::move(log)) {}

void BrowserShell::run(const Context& ctx, bool show_at_start) {
  if (show_at_start) show();
  while (!ctx.Done()) (void)ctx.SleepFor(std::chrono::hours(1));
}

void BrowserShell::show() { OpenOrExplain(start_url_, "Wayloom Companion is running:", log_); }

}  // namespace kv::startup
