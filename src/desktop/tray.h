// Tray: the program's icon on the panel (Ayatana AppIndicator) with its
// menu: "Open Wayloom Companion", a separator and "Quit". AppIndicator has
// no left-click event, so a middle click opens the window too. Made, used
// and stopped on the GTK thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct _AppIndicator;
struct _GDBusConnection;
struct _GtkWidget;

namespace kv::desktop {

class Tray {
 public:
  // Puts the icon on the panel, or on a panel that comes later; nullptr when
  // the session has no message bus for an indicator (no tray, and no
  // complaint). `icon_folder` is an icon
  // theme folder that holds the program's icon, or empty to rely on the
  // installed one.
  static std::unique_ptr<Tray> Start(std::function<void()> open, std::function<void()> quit,
                                     const std::string& icon_folder);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

 private:
  Tray(std::function<void()> open, std::function<void()> quit, std::string icon_folder, _GDBusConnection* bus);

  // Makes the menu and the indicator that shows it.
  void MakeIndicator();
  // Takes the indicator off the bus when it never reached the panel's
  // watcher, and makes a new one.
  void RemakeIndicator();
  // Looks a while after a watcher came whether the indicator reached it.
  void CheckLater();
  void StopCheck();

  const std::function<void()> open_;
  const std::function<void()> quit_;
  const std::string icon_folder_;
  _GDBusConnection* bus_ = nullptr;
  unsigned watcher_watch_ = 0;
  unsigned check_ = 0;
  int remakes_left_ = 0;
  _AppIndicator* indicator_ = nullptr;
  _GtkWidget* menu_ = nullptr;
};

}  // namespace kv::desktop
