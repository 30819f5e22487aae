// EdgeWindow: the dashboard's Edge app window that this program started.
// It follows the Edge process it started: that process (the browser
// process of the window's own data folder) owns the window, so its visible
// top-level windows are the dashboard. Windows builds only; safe from any
// thread (one lock over the process it follows).
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"

namespace kv::desktop {

class EdgeWindow {
 public:
  // `command_line` starts Edge with the dashboard (EdgeAppCommandLine).
  explicit EdgeWindow(std::wstring command_line);
  ~EdgeWindow();
  EdgeWindow(const EdgeWindow&) = delete;
  EdgeWindow& operator=(const EdgeWindow&) = delete;

  // Restores the window when it is minimised and brings it to the front;
  // starts Edge when there is no window (never started, or closed by the
  // player). A window still opening is left to open. An error when Edge
  // cannot be started.
  Status Show();
  // Asks the window to close, as its close button does, without waiting.
  void Close();
  // Whether the process Edge was started as still runs.
  bool Running();

 private:
  struct Process;
  // With mu_ held.
  Status Start();

  const std::wstring command_line_;
  std::mutex mu_;
  std::unique_ptr<Process> process_;  // the last Edge started, or none
};

}  // namespace kv::desktop
