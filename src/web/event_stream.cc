/*
 * Holds at most one unsent message under a mutex. Producers overwrite it with Send or SendIfIdle.
 * After Bind supplies a wake callback, the server drains it with Next until `ended` is reported,
 * and Closed drops it and runs the OnGone callback.
 */
#include "web/event_stream.h"

namespace kv::web {

void EventStream::Wake(std::unique_lock<std::mutex>& lock) {
  // Copied under the lock and called unlocked, so a wake that re-enters the stream cannot
  // deadlock, and a concurrent Closed that clears wake_ cannot destroy it mid-call.
  auto wake = wake_;
  lock.unlock();
  if (wake) wake();
}

void EventStream::Send(Message message) {
  std::unique_lock lock(mu_);
  if (gone_ || ended_) return;
  pending_ = std::move(message);
  Wake(lock);
}

bool EventStream::SendIfIdle(Message message) {
  std::unique_lock lock(mu_);
  if (gone_ || ended_ || pending_) return false;
  pending_ = std::move(message);
  Wake(lock);
  return true;
}

void EventStream::End() {
  std::unique_lock lock(mu_);
  if (ended_) return;
  ended_ = true;
  Wake(lock);
}

bool EventStream::Gone() const {
  std::scoped_lock lock(mu_);
  return gone_ || ended_;
}

void EventStream::OnGone(std::function<void()> done) {
  std::unique_lock lock(mu_);
  if (gone_ || ended_) {
    lock.unlock();
    done();
    return;
  }
  on_gone_ = std::move(done);
}

void EventStream::Bind(std::function<void()> wake) {
  std::unique_lock lock(mu_);
  wake_ = std::move(wake);
  Wake(lock);
}

EventStream::Message EventStream::Next(bool& ended) {
  std::scoped_lock lock(mu_);
  ended = ended_;
  return std::move(pending_);
}

void EventStream::Closed() {
  std::function<void()> done;
  {
    std::scoped_lock lock(mu_);
    if (gone_) return;
    gone_ = true;
    pending_.reset();
    wake_ = nullptr;
    done = std::move(on_gone_);
  }
  if (done) done();
}

}  // namespace kv::web
