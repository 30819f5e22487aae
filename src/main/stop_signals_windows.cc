#include <windows.h>

#include <atomic>

#include "main/stop_signals.h"

namespace kv::startup {
namespace {

// Set by the console's control handler, which Windows calls on a thread of
// its own.
std::atomic<bool> stop_asked{false};

BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      stop_asked = true;
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

StopSignals::StopSignals(Context ctx) {
  ::SetConsoleCtrlHandler(OnControl, TRUE);
  thread_ = std::jthread([ctx](std::stop_token stop) {
    while (!stop.stop_requested() && !ctx.Done()) {
      if (stop_asked.exchange(false)) ctx.Cancel();
      (void)ctx.SleepFor(std::chrono::milliseconds(100));
    }
  });
}

StopSignals::~StopSignals() { ::SetConsoleCtrlHandler(OnControl, FALSE); }

}  // namespace kv::startup
