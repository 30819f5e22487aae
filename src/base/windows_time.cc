/*
 * Turns Windows file times into SystemTime by moving the count from the 1601 epoch to 1970.
 */
#include "base/windows_time.h"

#include <chrono>

namespace kv {

SystemTime FromWindowsTicks(int64_t ticks_since_1601) {
  // The gap between the two epochs in 100 ns ticks; ticks equal to it give 1970 exactly, and fewer
  // give earlier times.
  constexpr int64_t kFrom1601To1970 = 116444736000000000LL;
  return SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::nanoseconds((ticks_since_1601 - kFrom1601To1970) * 100)));
}

SystemTime FromFileTime(const FILETIME& time) {
  // The two 32-bit halves are joined, high then low, into one tick count.
  return FromWindowsTicks(static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime));
}

}  // namespace kv
