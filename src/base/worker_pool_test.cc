/*
 * Tests the pool with Gate, whose tasks block until it opens while it tracks how many are inside
 * at once and the most ever seen, so the limit on concurrent tasks can be observed.
 */
#include "base/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kv {
namespace {

using std::chrono::milliseconds;

// Tasks that stay busy until released, counting how many run at once.
class Gate {
 public:
  void Enter() {
    std::unique_lock lock(mu_);
    ++inside_;
    most_ = std::max(most_, inside_);
    changed_.notify_all();
    // Notifying before waiting lets AwaitInside see the new count.
    changed_.wait(lock, [this] { return open_; });
    --inside_;
  }
  void Open() {
    std::scoped_lock lock(mu_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `count` tasks are inside at once; false when `within` passed.
  bool AwaitInside(int count, milliseconds within) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, within, [&] { return inside_ >= count; });
  }
  int Most() {
    std::scoped_lock lock(mu_);
    return most_;
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int inside_ = 0;
  int most_ = 0;
  bool open_ = false;
};

TEST(WorkerPoolTest, RunsEveryTaskOnAtMostItsWorkers) {
  struct Case {
    size_t workers;
    int tasks;
  };
  // busy is the smaller of workers and tasks: 1, 3 and 2 here, and also the number of threads the
  // pool should have started.
  for (const Case& c : {Case{1, 4}, Case{3, 10}, Case{4, 2}}) {
    SCOPED_TRACE(::testing::Message() << c.workers << " workers, " << c.tasks << " tasks");
    WorkerPool pool(c.workers);
    Gate gate;
    std::atomic<int> done{0};
    for (int i = 0; i < c.tasks; ++i) {
      pool.Post([&] {
        gate.Enter();
        ++done;
      });
    }
    const int busy = std::min<int>(c.workers, c.tasks);
    EXPECT_TRUE(gate.AwaitInside(busy, milliseconds(5000)));
    // While the gate is shut, no further task may enter within 100 ms.
    EXPECT_FALSE(gate.AwaitInside(busy + 1, milliseconds(100)));  // the rest wait their turn
    gate.Open();
    pool.Wait();
    EXPECT_EQ(done.load(), c.tasks);
    EXPECT_EQ(gate.Most(), busy);
    EXPECT_EQ(pool.Workers(), static_cast<size_t>(busy));
  }
}

TEST(WorkerPoolTest, StartsWorkersOnlyWhenWorkArrivesAndReusesIdleOnes) {
  WorkerPool pool(4);
  EXPECT_EQ(pool.Workers(), 0u);
  // Waiting after each post leaves the one worker idle, so the next post finds waiting_ covering
  // the queue and starts no thread.
  for (int i = 0; i < 5; ++i) {
    pool.Post([] {});
    pool.Wait();
  }
  EXPECT_EQ(pool.Workers(), 1u);
}

TEST(WorkerPoolTest, WaitCoversTasksPostedByTasks) {
  WorkerPool pool(2);
  std::atomic<int> done{0};
  // Four tasks each post one more, eight in all; each nested post happens while its parent still
  // counts as running, so Wait can't return between them.
  for (int i = 0; i < 4; ++i) {
    pool.Post([&] {
      std::this_thread::sleep_for(milliseconds(5));
      pool.Post([&] {
        std::this_thread::sleep_for(milliseconds(5));
        ++done;
      });
      ++done;
    });
  }
  pool.Wait();
  EXPECT_EQ(done.load(), 8);
}

TEST(WorkerPoolTest, GoingAwayRunsWhatIsQueued) {
  std::atomic<int> done{0};
  {
    // With one worker, leaving the scope must let the destructor's Wait run all three queued tasks
    // in turn.
    WorkerPool pool(1);
    for (int i = 0; i < 3; ++i) {
      pool.Post([&] {
        std::this_thread::sleep_for(milliseconds(5));
        ++done;
      });
    }
  }
  EXPECT_EQ(done.load(), 3);
}

}  // namespace
}  // namespace kv
