// WorkerPool: queued tasks run on at most a fixed number of threads, started
// as work arrives and joined when the pool goes away; its owner waits for
// the queue at shutdown, or stops it, dropping what has not started.
// Post(), Wait() and Stop() are safe from any thread (a task may post
// further tasks, but must not Wait or Stop).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {

class WorkerPool {
 public:
  explicit WorkerPool(size_t workers);
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Runs what is still queued, then joins the workers.
  ~WorkerPool();

  // Queues `task`; a worker is started for it when every worker is busy and
  // the limit allows one more. Once stopped, the task is dropped.
  void Post(std::function<void()> task);
  // Drops the tasks that have not started, refuses new ones, and joins the
  // workers once the running tasks end.
  void Stop();
  // Waits until the queue is empty and no task runs, including tasks that
  // running tasks posted.
  void Wait();
  // Threads started so far.
  size_t Workers();

 private:
  void Work();

  const size_t limit_;

  std::mutex mu_;                       // guards the members below
  std::condition_variable work_;        // a task was queued, or the pool stops
  std::condition_variable idle_;        // the queue ran dry and nothing runs
  std::deque<std::function<void()>> queue_;
  size_t running_ = 0;  // tasks being run
  size_t waiting_ = 0;  // workers waiting for a task
  bool stopping_ = false;
  std::vector<std::jthread> threads_;  // started lazily; joined by the destructor
};

}  // namespace kv
