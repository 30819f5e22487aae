// TrayIcon: the program's icon in the Windows notification area, with the
// tooltip "Wayloom Companion"; a left click opens the dashboard, the right
// click a menu: "Open Wayloom Companion", a separator and "Quit". It lives
// on a thread of its own with a hidden window for its messages, and comes
// back when Explorer restarts. Windows builds only; Stop() is safe from any
// thread, the callbacks run on the icon's thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace kv::desktop {

// The messages the icon's window takes, as the notification area and its
// menu send them.
inline constexpr unsigned kTrayCallbackMessage = 0x8000 + 1;  // WM_APP + 1
inline constexpr unsigned kTrayOpenCommand = 1;
inline constexpr unsigned kTrayQuitCommand = 2;

class TrayIcon {
 public:
  // Starts the icon's thread and returns once its window exists and the
  // icon was offered to the notification area; nullptr when the window
  // cannot be made. A notification area that comes later (Explorer not
  // running yet) gets the icon then.
  static std::unique_ptr<TrayIcon> Start(std::function<void()> open, std::function<void()> quit);
  // Stop().
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Takes the icon away and ends its thread, waiting for that at most
  // `wait` (a thread busy in a callback ends later on its own). Only the
  // first call acts.
  void Stop(std::chrono::milliseconds wait = std::chrono::seconds(1));

  // The hidden window (an HWND) that receives the icon's messages.
  void* window() const;
  // The icon's number among the window's icons.
  static constexpr unsigned kIconId = 1;

 private:
  struct State;
  explicit TrayIcon(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace kv::desktop
