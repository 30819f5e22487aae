// Context: cancellation and an optional deadline shared by a tree of work.
// A Context is a cheap handle; copies share one state. Cancelling a context
// cancels its children, never its parent. Safe to use from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "base/error.h"

namespace kv {

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that never ends on its own (it can still be cancelled).
  static Context Background();

  Context WithCancel() const;
  Context WithTimeout(Clock::duration timeout) const;
  Context WithDeadline(Clock::time_point deadline) const;

  // Ends this context and every context derived from it.
  void Cancel() const;

  // Cancelled, or past the deadline.
  bool Done() const;
  // "context canceled" or "context deadline exceeded"; nullopt while running.
  std::optional<Error> Err() const;
  std::optional<Clock::time_point> Deadline() const;

  // Sleeps for `duration`; returns false when the context ended first.
  bool SleepFor(Clock::duration duration) const;

  // Runs `callback` once when the context is cancelled (at once when it is
  // already cancelled). The callback runs on the cancelling thread and must
  // not block. The registration ends when the returned handle is destroyed.
  // Deadlines do not fire callbacks: waiters include Deadline() in their own
  // time-outs.
  class Registration;
  [[nodiscard]] Registration OnCancel(std::function<void()> callback) const;

 private:
  struct State;
  explicit Context(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

class Context::Registration {
 public:
  Registration() = default;
  Registration(Registration&& other) noexcept;
  Registration& operator=(Registration&& other) noexcept;
  ~Registration();

 private:
  friend class Context;
  Registration(std::weak_ptr<State> state, uint64_t id) : state_(std::move(state)), id_(id) {}
  void Reset();
  std::weak_ptr<State> state_;
  uint64_t id_ = 0;
};

// The errors Err() returns, for comparison with Error::Is.
extern const Sentinel kCanceled;
extern const Sentinel kDeadlineExceeded;

}  // namespace kv
