// TaskGroup: background tasks owned by one object that waits for all of them
// before it goes away. Go() and Wait() are safe from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace kv {

class TaskGroup {
 public:
  TaskGroup() = default;
  TaskGroup(const TaskGroup&) = delete;
  TaskGroup& operator=(const TaskGroup&) = delete;
  ~TaskGroup() { Wait(); }

  // Starts `task` on a thread of its own.
  void Go(std::function<void()> task);
  // Waits until every task started so far has returned.
  void Wait();
  // Tasks that have not returned yet.
  size_t Running();

 private:
  struct Task {
    std::thread thread;
    std::atomic<bool> done{false};
  };
  void ReapFinishedLocked();

  std::mutex mu_;
  std::list<std::unique_ptr<Task>> tasks_;  // guarded by mu_
};

}  // namespace kv
