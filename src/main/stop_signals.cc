#include "main/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>

namespace kv::startup {
namespace {

// Set by a stop signal that reached a thread started before StopSignals.
std::atomic<bool> stop_signal_caught{false};

}  // namespace

// The signals are blocked in every thread started from here on and
// collected here; threads that shared libraries started while loading (the
// desktop shell's) still take them, so a handler passes those on too.
StopSignals::StopSignals(Context ctx) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  struct sigaction note {};
  note.sa_handler = [](int) { stop_signal_caught = true; };
  sigaction(SIGINT, &note, nullptr);
  sigaction(SIGTERM, &note, nullptr);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::jthread([set, ctx](std::stop_token stop) {
    const timespec tick{0, 100 * 1000 * 1000};
    while (!stop.stop_requested() && !ctx.Done()) {
      if (sigtimedwait(&set, nullptr, &tick) > 0 || stop_signal_caught.exchange(false)) ctx.Cancel();
    }
  });
}

StopSignals::~StopSignals() = default;

}  // namespace kv::startup
