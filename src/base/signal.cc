/*
 * Keeps one pending flag under a mutex. notify sets it and wakes all waiters, and a waiter that
 * finds it set clears it, so only one waiter takes each notification.
 */
#include "base/signal.h"

namespace kv {

void Signal::notify() {
  {
    std::scoped_lock lock(mu_);
    pending_ = true;
  }
  cond_.notify_all();
}

bool Signal::try_take() {
  std::scoped_lock lock(mu_);
  const bool was = pending_;
  pending_ = false;
  return was;
}

bool Signal::wait(const Context& ctx) {
  return wait_for(ctx, Context::Clock::duration::max()) == Wake::kSignalled;
}

Signal::Wake Signal::wait_for(const Context& ctx, Context::Clock::duration timeout) {
  const auto now = Context::Clock::now();
  // Clamps so that now + timeout cannot overflow; duration::max() means no limit.
  auto until = timeout >= Context::Clock::time_point::max() - now
                   ? Context::Clock::time_point::max()
                   : now + timeout;
  bool deadline_first = false;
  if (auto deadline = ctx.Deadline(); deadline && *deadline <= until) {
    until = *deadline;
    deadline_first = true;
  }
  // Wake this waiter when the context is cancelled.
  auto registration = ctx.OnCancel([this] {
    std::scoped_lock lock(mu_);
    cond_.notify_all();
  });
  std::unique_lock lock(mu_);
  while (!pending_) {
    if (ctx.Done()) return Wake::kContextDone;
    if (until == Context::Clock::time_point::max()) {
      cond_.wait(lock);
    } else if (cond_.wait_until(lock, until) == std::cv_status::timeout && !pending_) {
      // A context deadline that came first ends the wait as context done, not as a timeout.
      return deadline_first ? Wake::kContextDone : Wake::kTimedOut;
    }
  }
  pending_ = false;
  return Wake::kSignalled;
}

}  // namespace kv
