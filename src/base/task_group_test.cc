/*
 * Tests that Wait also joins tasks started from inside other tasks, and that finished tasks drop
 * out of Running's count.
 */
#include "base/task_group.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kv {
namespace {

TEST(TaskGroupTest, WaitJoinsEveryTaskIncludingNestedOnes) {
  std::atomic<int> done{0};
  TaskGroup group;
  for (int i = 0; i < 8; ++i) {
    group.Go([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      group.Go([&] { ++done; });
      ++done;
    });
  }
  group.Wait();
  // Eight outer tasks each add one and start one nested task that adds one more.
  EXPECT_EQ(done.load(), 16);
  EXPECT_EQ(group.Running(), 0u);
}

TEST(TaskGroupTest, FinishedTasksAreReaped) {
  TaskGroup group;
  for (int i = 0; i < 50; ++i) group.Go([] {});
  // Reaping needs the tasks' threads to run, which a busy machine delays.
  for (int i = 0; i < 500 && group.Running() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(group.Running(), 0u);
}

}  // namespace
}  // namespace kv
