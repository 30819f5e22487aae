/*
 * Fixed threads take tasks in FIFO order from a deque guarded by mu_ and sleep on wake_ while it
 * is empty. Stop sets stopping_, swaps out queued tasks so they are destroyed outside the lock,
 * wakes every worker and joins all but the calling thread, so a task may call Stop.
 */
#include "web/worker_pool.h"

namespace kv::web {

WorkerPool::WorkerPool(size_t workers) {
  workers_.reserve(workers);
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Post(std::function<void()> task) {
  {
    std::scoped_lock lock(mu_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::scoped_lock lock(mu_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  wake_.notify_all();
  for (auto& worker : workers_) {
    if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  }
}

void WorkerPool::Work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      // stopping_ wins over queued tasks; a worker exits even if tasks are still waiting.
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // The task runs unlocked, so Post and Stop never wait on it.
    task();
  }
}

}  // namespace kv::web
