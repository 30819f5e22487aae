/*
 * Keeps one heap entry per started thread in a list. Finished entries are joined and dropped
 * whenever Go or Running runs, and Wait joins the rest.
 */
#include "base/task_group.h"

namespace kv {

void TaskGroup::Go(std::function<void()> task) {
  std::scoped_lock lock(mu_);
  ReapFinishedLocked();
  auto entry = std::make_unique<Task>();
  Task* raw = entry.get();
  tasks_.push_back(std::move(entry));
  // done is set only after the task returns, so reaping never joins a thread whose task is still
  // running.
  raw->thread = std::thread([raw, task = std::move(task)] {
    task();
    raw->done = true;
  });
}

void TaskGroup::Wait() {
  for (;;) {
    std::list<std::unique_ptr<Task>> taken;
    {
      std::scoped_lock lock(mu_);
      if (tasks_.empty()) return;
      // Taking the whole list lets tasks call Go during the joins without waiting on mu_.
      taken.swap(tasks_);
    }
    // Tasks may start further tasks while we join; the loop picks them up.
    for (auto& t : taken) t->thread.join();
  }
}

size_t TaskGroup::Running() {
  std::scoped_lock lock(mu_);
  ReapFinishedLocked();
  return tasks_.size();
}

void TaskGroup::ReapFinishedLocked() {
  for (auto it = tasks_.begin(); it != tasks_.end();) {
    if ((*it)->done) {
      (*it)->thread.join();
      it = tasks_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace kv
