// The experience a character needs to go from one level to the next on the
// Classic-era realms (levels 1 to 60). Shared by the live overlay and the
// weekly report. Constant data; safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv::chatlog {

// The level cap: a character at this level gains no more experience.
inline constexpr int kMaxLevel = 60;

// kXPPerLevel[L] is the experience needed from level L to L+1, for L = 1 to
// 59; index 0 is unused (0).
inline constexpr std::array<int64_t, kMaxLevel> kXPPerLevel = {
    0,      400,    900,    1400,   2100,   2800,   3600,   4500,   5400,   6500,
    7600,   8800,   10100,  11400,  12900,  14400,  16000,  17700,  19400,  21300,
    23200,  25200,  27300,  29400,  31700,  34000,  36400,  38900,  41400,  44300,
    47400,  50800,  54500,  58600,  62800,  67100,  71600,  76100,  80800,  85700,
    90700,  95800,  101000, 106300, 111800, 117500, 123200, 129100, 135100, 141200,
    147500, 153900, 160400, 167100, 173900, 180800, 187900, 195000, 202300, 209800,
};

// The experience needed to go from `level` to the next; 0 outside 1..59.
constexpr int64_t XPForLevel(int64_t level) {
  return level >= 1 && level < kMaxLevel ? kXPPerLevel[static_cast<size_t>(level)] : 0;
}

}  // namespace kv::chatlog
