/*
 * Tests that a stale copy is skipped yet reported as success, that a failed write lets an older
 * copy through, and that concurrent writes never overlap.
 */
#include "base/latest_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include <string>
#include <thread>
#include <vector>

namespace kv {
namespace {

TEST(LatestWriteTest, AnOlderCopyNeverReplacesANewerOne) {
  LatestWrite file;
  std::string disk;
  auto writing = [&](std::string text) {
    return [&disk, text] {
      disk = text;
      return Ok();
    };
  };
  // Stamps are taken in order but written in reverse, as two racing threads might do.
  const uint64_t older = file.Stamp();
  const uint64_t newer = file.Stamp();
  ASSERT_TRUE(file.Write(newer, writing("newer")).ok());
  EXPECT_TRUE(file.Write(older, writing("older")).ok());  // its changes are in "newer"
  EXPECT_EQ(disk, "newer");

  const uint64_t next = file.Stamp();
  ASSERT_TRUE(file.Write(next, writing("next")).ok());
  EXPECT_EQ(disk, "next");
}

TEST(LatestWriteTest, AFailedWriteLeavesRoomForAnOlderCopy) {
  LatestWrite file;
  std::string disk;
  const uint64_t older = file.Stamp();
  const uint64_t newer = file.Stamp();
  // The failure leaves written_ at zero, so the older stamp is still newer than anything on disk.
  auto failed = file.Write(newer, [] { return Status(Error("disk full")); });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Text(), "disk full");
  ASSERT_TRUE(file.Write(older, [&] {
                    disk = "older";
                    return Ok();
                  }).ok());
  EXPECT_EQ(disk, "older");
}

TEST(LatestWriteTest, WritesRunOneAtATime) {
  LatestWrite file;
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i) {
    const uint64_t stamp = file.Stamp();
    writers.emplace_back([&, stamp] {
      (void)file.Write(stamp, [&] {
        // Records the peak number of write callbacks running together; with the lock held for a
        // whole write the peak is 1.
        most = std::max(most.load(), ++inside);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        --inside;
        return Ok();
      });
    });
  }
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(most.load(), 1);
}

}  // namespace
}  // namespace kv
