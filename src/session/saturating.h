// Saturating 64-bit sums for figures read from the addon's files, which may
// be absurd when a file is damaged: they stop at the ends of the range
// instead of overflowing. Used by the session and report modules; pure
// functions, safe from any thread.
#pragma once

#include <cstdint>
#include <limits>

namespace kv::session {

inline int64_t AddSat(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

inline int64_t SubSat(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace kv::session
