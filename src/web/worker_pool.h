// WorkerPool: a fixed number of threads running queued tasks in order.
// Stop() drops tasks that have not started and joins the workers. Safe from
// any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kv::web {

class WorkerPool {
 public:
  explicit WorkerPool(size_t workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `task`; returns false once the pool has stopped.
  bool Post(std::function<void()> task);
  void Stop();

 private:
  void Work();

  std::mutex mu_;  // guards tasks_ and stopping_
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;  // constant after construction
};

}  // namespace kv::web
