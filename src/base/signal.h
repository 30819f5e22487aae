// Signal: a one-slot notification. notify() never blocks and pending
// notifications fold into one; a waiter takes the pending one. Safe to use
// from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "base/context.h"

namespace kv {

class Signal {
 public:
  enum class Wake { kSignalled, kTimedOut, kContextDone };

  void notify();
  // Takes a pending notification without waiting.
  bool try_take();
  // Waits for a notification, or until the context ends (false).
  bool wait(const Context& ctx);
  // Waits at most `timeout` for a notification.
  Wake wait_for(const Context& ctx, Context::Clock::duration timeout);

 private:
  std::mutex mu_;
  std::condition_variable cond_;
  bool pending_ = false;  // guarded by mu_
};

}  // namespace kv
