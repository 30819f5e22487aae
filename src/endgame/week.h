// The last seven days of a character's saves, and the gold rate they give:
// sessions, hours played, levels, gold and zones measured from the save
// history. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <span>

#include "endgame/facts.h"
#include "session/history.h"

namespace kv::endgame {

inline constexpr int64_t kWeekSeconds = 604800;
// A longer pause between two saves starts a new session.
inline constexpr int64_t kSessionGapSeconds = 2700;

// Gold with two decimals for a copper amount, rounded half away from zero.
double GoldOf(int64_t copper);
// `value` rounded half away from zero to one decimal.
double OneDecimal(double value);

// The saves of the week before `now` (none later than it).
Week MeasureWeek(std::span<const session::Point> history, int64_t now);

// The week's gold per day since its first save (at least one day) and per
// hour played; figures that cannot be measured stay 0.
Rate rateOf(const Week& week, int64_t now);

}  // namespace kv::endgame
