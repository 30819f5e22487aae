// LatestWrite: one file written from several threads, each writer holding a
// copy of the data taken at some moment. Copies are stamped in the order
// they are taken; writes run one at a time, and a copy older than one
// already written is skipped, so an old copy never replaces a newer file.
// Safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "base/result.h"

namespace kv {

class LatestWrite {
 public:
  // The stamp of a copy taken now. Take it under the same lock as the copy,
  // so that stamps follow the order of the data.
  uint64_t Stamp() { return ++stamped_; }

  // Runs `write` for the copy stamped `stamp`, unless a newer copy was
  // written already: that one holds this copy's changes too, so skipping
  // succeeds.
  Status Write(uint64_t stamp, const std::function<Status()>& write);

 private:
  std::atomic<uint64_t> stamped_{0};
  std::mutex mu_;          // held for a whole write; guards written_
  uint64_t written_ = 0;  // the stamp of the newest copy on disk
};

}  // namespace kv
