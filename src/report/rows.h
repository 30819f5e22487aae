// The report's input rows: play time and experience per day and level, from
// the addon's week log and from the companion's save history, and the merge
// that prefers the addon's rows. Plain values and pure functions; safe from
// any thread.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/time_text.h"
#include "contract/snapshot_parts.h"
#include "session/history.h"

namespace kv::report {

// Two saves further apart than this were a break, not play.
inline constexpr int64_t kPlayGapSeconds = 45 * 60;

// One day at one level, flagged with where it came from: the addon measures
// deaths, travel and detours, the history only time and experience.
struct Row : contract::WeekDay {
  bool addon = false;
};

// Day rows from consecutive saves at most 45 minutes apart: each pair adds
// its time and experience to the row of the later save's date (in `zone`)
// and the earlier save's level. Rows in the order first met; only `day`,
// `level`, `minutes` and `xp` are filled.
std::vector<contract::WeekDay> FromHistory(std::span<const session::Point> history,
                                           Zone zone = Zone::kLocal);

struct Merged {
  std::vector<Row> rows;
  std::string source;  // "addon", "mixed" or "saves"
};

// The addon's rows, then the history's rows of days before the addon's
// earliest day (all of them when the addon has none).
Merged merge(std::span<const contract::WeekDay> addon_rows,
             std::span<const contract::WeekDay> history_rows);

}  // namespace kv::report
