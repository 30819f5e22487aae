// TrayShell: the program on the Windows desktop: its icon in the
// notification area, and the dashboard in an Edge app window (a window
// without a browser frame) where Edge is installed, else in the default
// browser. Closing the Edge window leaves the program running in the tray;
// showing starts the window again. Windows builds only; show() and exitUI()
// are safe from any thread, run() belongs to one.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "desktop/browser_shell.h"
#include "desktop/shell.h"

namespace kv::desktop {

class EdgeWindow;
class TrayIcon;

class TrayShell : public Shell {
 public:
  // `edge` is msedge.exe, or nothing for the default browser.
  TrayShell(ShellSetup setup, std::optional<std::string> edge);
  ~TrayShell() override;

  // Puts the icon in the tray, opens the dashboard unless `show_at_start`
  // is off (and no show came meanwhile), and runs until `ctx` ends; then
  // closes the Edge window it opened and takes the icon away.
  void run(const Context& ctx, bool show_at_start) override;
  // Raises the Edge window, restoring it when minimised, or opens it again
  // when it was closed; opens the browser without Edge. Before run() opens
  // the dashboard the request is kept.
  void show() override;
  // Takes the icon away, waiting at most a second; only the first call acts.
  void exitUI() override;

 private:
  void Open();

  // Constant after construction.
  const ShellSetup setup_;
  BrowserShell browser_;
  std::unique_ptr<EdgeWindow> edge_;  // none without Edge

  std::mutex mu_;  // guards the two below
  bool started_ = false;  // run() has opened the dashboard or decided not to
  bool pending_ = false;  // a show came before that
  std::unique_ptr<TrayIcon> tray_;  // set by run() before started_
};

}  // namespace kv::desktop
