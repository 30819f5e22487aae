/*
 * Post queues a task under mu_ and starts a thread only when the idle workers can't cover the
 * queue; each thread loops in Work, taking tasks and running them unlocked. running_ and waiting_
 * let Wait and Post see what the workers are doing, and idle_ fires once nothing is queued or
 * running.
 */
#include "base/worker_pool.h"

#include <utility>

namespace kv {

// Zero is taken as one, so posted tasks always have a thread.
WorkerPool::WorkerPool(size_t workers) : limit_(workers == 0 ? 1 : workers) {}

WorkerPool::~WorkerPool() {
  Wait();
  Stop();
}

void WorkerPool::Stop() {
  // Queue and threads are moved out under the lock but dropped and joined after it: workers relock
  // mu_ after each task, so joining under it would hang.
  std::deque<std::function<void()>> dropped;
  std::vector<std::jthread> threads;
  {
    std::scoped_lock lock(mu_);
    stopping_ = true;
    dropped.swap(queue_);
    threads.swap(threads_);
  }
  work_.notify_all();
  idle_.notify_all();
  threads.clear();  // joins
}

void WorkerPool::Post(std::function<void()> task) {
  std::scoped_lock lock(mu_);
  if (stopping_) return;
  queue_.push_back(std::move(task));
  // Idle workers outnumbering the queue take it; otherwise one more worker.
  if (waiting_ < queue_.size() && threads_.size() < limit_) {
    threads_.emplace_back([this] { Work(); });
  }
  work_.notify_one();
}

void WorkerPool::Wait() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

size_t WorkerPool::Workers() {
  std::scoped_lock lock(mu_);
  return threads_.size();
}

void WorkerPool::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++waiting_;
    work_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --waiting_;
    // Stop empties the queue, so once stopping this is the way out.
    if (queue_.empty()) return;  // stopping
    std::function<void()> task = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    task();
    task = nullptr;  // let go of what the task holds before counting it done
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idle_.notify_all();
  }
}

}  // namespace kv
