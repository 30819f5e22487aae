/*
 * Every copy of a Context shares one State. Each child registers a callback on its parent that
 * cancels the child through a weak pointer, so cancellation travels down the tree but never up. A
 * child takes the earlier of its parent's deadline and the one it asks for. Deadlines are only
 * checked against the clock and never fire callbacks. Registrations are removed by id when their
 * handle or the child's State is destroyed.
 */
#include "base/context.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

namespace kv {

const Sentinel kCanceled{"context canceled"};
const Sentinel kDeadlineExceeded{"context deadline exceeded"};

struct Context::State {
  std::mutex mu;
  std::condition_variable cond;  // notified on cancel
  // Guarded by mu.
  bool cancelled = false;
  std::map<uint64_t, std::function<void()>> callbacks;
  uint64_t next_id = 1;
  // Constant after construction.
  std::optional<Clock::time_point> deadline;
  // Destroying a child's State erases its callback from the parent, so a long-lived parent does
  // not collect callbacks for children that are gone.
  Registration parent_link;  // unregisters from the parent when destroyed
};

Context Context::Background() { return Context(std::make_shared<State>()); }

// time_point::max() means "no deadline of its own", so the child keeps only the parent's deadline,
// if any.
Context Context::WithCancel() const { return WithDeadline(Clock::time_point::max()); }

Context Context::WithTimeout(Clock::duration timeout) const {
  return WithDeadline(Clock::now() + timeout);
}

Context Context::WithDeadline(Clock::time_point deadline) const {
  auto child = std::make_shared<State>();
  child->deadline = state_->deadline;
  if (deadline != Clock::time_point::max() &&
      (!child->deadline || deadline < *child->deadline)) {
    child->deadline = deadline;
  }
  std::weak_ptr<State> weak = child;
  // The weak pointer keeps the parent's callback from holding the child alive; on an already
  // cancelled parent, OnCancel runs this at once and the child starts cancelled.
  child->parent_link = OnCancel([weak] {
    if (auto s = weak.lock()) Context(s).Cancel();
  });
  return Context(std::move(child));
}

void Context::Cancel() const {
  std::map<uint64_t, std::function<void()>> callbacks;
  {
    std::scoped_lock lock(state_->mu);
    if (state_->cancelled) return;
    state_->cancelled = true;
    // Callbacks are swapped out and run after unlocking, so a callback that cancels a child
    // (taking that child's lock) does not run under this mutex; the flag makes any later Cancel
    // return at once.
    callbacks.swap(state_->callbacks);
  }
  state_->cond.notify_all();
  for (auto& [id, callback] : callbacks) callback();
}

bool Context::Done() const {
  {
    std::scoped_lock lock(state_->mu);
    if (state_->cancelled) return true;
  }
  return state_->deadline && Clock::now() >= *state_->deadline;
}

std::optional<Error> Context::Err() const {
  {
    std::scoped_lock lock(state_->mu);
    if (state_->cancelled) return Error(kCanceled);
  }
  if (state_->deadline && Clock::now() >= *state_->deadline) {
    return Error(kDeadlineExceeded);
  }
  return std::nullopt;
}

std::optional<Context::Clock::time_point> Context::Deadline() const {
  return state_->deadline;
}

bool Context::SleepFor(Clock::duration duration) const {
  auto until = Clock::now() + duration;
  // When the deadline comes before the wake time, the wait stops at the deadline and the call
  // reports false although nothing cancelled it.
  const bool cut = state_->deadline && *state_->deadline < until;
  if (cut) until = *state_->deadline;
  std::unique_lock lock(state_->mu);
  const bool cancelled =
      state_->cond.wait_until(lock, until, [&] { return state_->cancelled; });
  return !cancelled && !cut;
}

Context::Registration Context::OnCancel(std::function<void()> callback) const {
  uint64_t id;
  {
    std::scoped_lock lock(state_->mu);
    if (!state_->cancelled) {
      id = state_->next_id++;
      state_->callbacks.emplace(id, std::move(callback));
      return Registration(state_, id);
    }
  }
  // Runs outside the lock; the empty Registration has id 0, so its destructor does nothing.
  callback();
  return Registration();
}

Context::Registration::Registration(Registration&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_) {
  // Zeroing the id makes the moved-from handle's Reset and destructor do nothing.
  other.id_ = 0;
}

Context::Registration& Context::Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    Reset();
    state_ = std::move(other.state_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

Context::Registration::~Registration() { Reset(); }

void Context::Registration::Reset() {
  // Ids start at 1, so 0 marks an empty or already reset handle.
  if (id_ == 0) return;
  // If the State is already gone, there is no callback left to erase.
  if (auto s = state_.lock()) {
    std::scoped_lock lock(s->mu);
    s->callbacks.erase(id_);
  }
  id_ = 0;
}

}  // namespace kv
