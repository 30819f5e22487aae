// WindowShell: the dashboard in a window of the program's own (GTK and
// WebKitGTK) with a tray icon. The window and the tray belong to the thread
// that calls run(), which runs the GTK main loop; show() and exitUI() reach
// them from any thread by dispatching onto that loop. Closing the window
// hides it while a panel shows the tray icon, and quits the program while
// none does. When no window can be made it behaves as the browser shell.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "base/task_group.h"
#include "desktop/browser_shell.h"
#include "desktop/shell.h"

struct _GtkWidget;

namespace kv::desktop {

class Tray;
class TrayHostWatch;

class WindowShell : public Shell {
 public:
  explicit WindowShell(ShellSetup setup);
  ~WindowShell() override;

  void run(const Context& ctx, bool show_at_start) override;
  // Restores, shows and raises the window; before the window exists the
  // request is kept and the window appears once it is made.
  void show() override;
  void exitUI() override;

 private:
  // On the GTK thread.
  void CreateWindow(bool show_at_start);
  void Present();
  // The user closed the window: it hides while a tray shows the icon, and
  // the program quits when none does.
  void Close();
  void StopTray();
  void OpenLink(const std::string& url);

  // Constant after construction.
  const ShellSetup setup_;
  BrowserShell browser_;

  std::mutex mu_;  // guards window_, pending_ and browser_only_
  _GtkWidget* window_ = nullptr;
  bool pending_ = false;       // a show request came before the window
  bool browser_only_ = false;  // no window could be made

  // Only touched on the GTK thread.
  std::unique_ptr<Tray> tray_;
  std::unique_ptr<TrayHostWatch> tray_host_;
  std::atomic<std::thread::id> gtk_thread_{};
  std::atomic<bool> tray_stopped_{false};
  // Opening a link waits for the desktop's opener, away from the GTK thread.
  TaskGroup openers_;
};

}  // namespace kv::desktop
