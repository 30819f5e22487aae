/*
 * Checks contexts and Signal together. Cancel travels to children and not to parents. Deadlines
 * end contexts and shorten sleeps. A cancel wakes a sleeper and runs each live callback once. A
 * Signal folds repeated notifications into one and stops waiting when its context ends. Threads
 * that sleep 10 to 20 ms before acting play the other side.
 */
#include "base/context.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/signal.h"
#include "base/task_group.h"

namespace kv {
namespace {

using namespace std::chrono_literals;

TEST(ContextTest, CancelReachesChildrenNotParents) {
  auto root = Context::Background();
  auto child = root.WithCancel();
  auto grandchild = child.WithTimeout(1h);
  EXPECT_FALSE(grandchild.Done());
  child.Cancel();
  EXPECT_TRUE(grandchild.Done());
  EXPECT_TRUE(grandchild.Err()->Is(kCanceled));
  EXPECT_FALSE(root.Done());
  // A child made from an ended context starts ended.
  EXPECT_TRUE(child.WithCancel().Done());
}

TEST(ContextTest, DeadlineEndsContextAndShortensSleep) {
  auto ctx = Context::Background().WithTimeout(30ms);
  EXPECT_FALSE(ctx.SleepFor(10s));
  EXPECT_TRUE(ctx.Done());
  EXPECT_EQ(ctx.Err()->Text(), "context deadline exceeded");
  // A child cannot outlive its parent's deadline.
  EXPECT_LE(*ctx.WithTimeout(1h).Deadline(), *ctx.Deadline());
}

TEST(ContextTest, CancelWakesSleeperAndCallbacks) {
  auto ctx = Context::Background().WithCancel();
  int calls = 0;
  auto registration = ctx.OnCancel([&] { ++calls; });
  {
    // Destroying this handle at scope exit erases its callback; had it run, calls would end at
    // 101.
    auto dropped = ctx.OnCancel([&] { calls += 100; });
  }  // unregistered
  std::thread canceller([&] {
    std::this_thread::sleep_for(20ms);
    ctx.Cancel();
  });
  const auto start = Context::Clock::now();
  EXPECT_FALSE(ctx.SleepFor(10s));
  // A loose bound: it only shows the 10 s sleep was cut short by the cancel.
  EXPECT_LT(Context::Clock::now() - start, 5s);
  canceller.join();
  ctx.Cancel();  // a second cancel does nothing
  // Only the live registration ran, and only once despite two cancels.
  EXPECT_EQ(calls, 1);
  // Registering on an ended context runs the callback at once.
  auto late = ctx.OnCancel([&] { ++calls; });
  EXPECT_EQ(calls, 2);
}

TEST(SignalTest, NotificationsFoldIntoOne) {
  Signal signal;
  signal.notify();
  signal.notify();
  // Two notifies leave a single pending wake.
  EXPECT_TRUE(signal.try_take());
  EXPECT_FALSE(signal.try_take());
  auto ctx = Context::Background();
  EXPECT_EQ(signal.wait_for(ctx, 10ms), Signal::Wake::kTimedOut);
  signal.notify();
  EXPECT_EQ(signal.wait_for(ctx, 10s), Signal::Wake::kSignalled);
}

TEST(SignalTest, WaitEndsWithContext) {
  Signal signal;
  auto ctx = Context::Background().WithCancel();
  std::thread canceller([&] {
    std::this_thread::sleep_for(20ms);
    ctx.Cancel();
  });
  EXPECT_FALSE(signal.wait(ctx));
  canceller.join();
  auto short_ctx = Context::Background().WithTimeout(20ms);
  // The 20 ms deadline ends the 10 s wait, and this is reported as kContextDone rather than
  // kTimedOut.
  EXPECT_EQ(signal.wait_for(short_ctx, 10s), Signal::Wake::kContextDone);
}

TEST(SignalTest, WakesWaiterFromAnotherThread) {
  Signal signal;
  TaskGroup group;
  group.Go([&] {
    std::this_thread::sleep_for(10ms);
    signal.notify();
  });
  EXPECT_TRUE(signal.wait(Context::Background()));
}

}  // namespace
}  // namespace kv
