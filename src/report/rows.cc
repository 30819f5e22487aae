/*
 * Turns the save history into per-day, per-level rows and merges them with the addon's rows.
 * FromHistory walks consecutive saves and adds each short pair to a row. merge keeps every addon
 * row plus the history rows dated before the addon's earliest day, and names the resulting source.
 */
#include "report/rows.h"

#include <algorithm>

#include "report/calendar.h"
#include "session/saturating.h"

namespace kv::report {

std::vector<contract::WeekDay> FromHistory(std::span<const session::Point> history, Zone zone) {
  std::vector<contract::WeekDay> rows;
  for (size_t i = 1; i < history.size(); ++i) {
    const session::Point& from = history[i - 1];
    const session::Point& to = history[i];
    // SubSat keeps absurd timestamps from overflowing. A zero or negative gap, as from duplicate
    // or out-of-order saves, adds nothing.
    const int64_t gap = session::SubSat(to.at, from.at);
    if (gap <= 0 || gap > kPlayGapSeconds) continue;
    const std::string day = DayText(DateOf(to.at, zone));
    // Rows are keyed by the later save's day and the earlier save's level, so a pair that crosses
    // a level-up counts at the old level.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const contract::WeekDay& r) {
      return r.day == day && r.level == from.level;
    });
    if (row == rows.end()) {
      contract::WeekDay fresh;
      fresh.day = day;
      fresh.level = from.level;
      rows.push_back(std::move(fresh));
      // Re-pointed at the new last element, since push_back may move the vector's storage.
      row = rows.end() - 1;
    }
    row->minutes += static_cast<double>(gap) / 60;
    row->xp = session::AddSat(row->xp, session::XPGained(from, to));
  }
  return rows;
}

Merged merge(std::span<const contract::WeekDay> addon_rows,
             std::span<const contract::WeekDay> history_rows) {
  Merged merged;
  merged.rows.reserve(addon_rows.size() + history_rows.size());
  for (const contract::WeekDay& row : addon_rows) merged.rows.push_back(Row{row, true});
  bool added_history = false;
  if (addon_rows.empty()) {
    for (const contract::WeekDay& row : history_rows) merged.rows.push_back(Row{row, false});
  } else {
    const auto earliest = std::min_element(
        addon_rows.begin(), addon_rows.end(),
        [](const contract::WeekDay& a, const contract::WeekDay& b) { return a.day < b.day; });
    for (const contract::WeekDay& row : history_rows) {
      // Day texts are compared as strings, which orders zero-padded dates. History days that the
      // addon also covers, or that come later, are dropped even where the addon has no row for
      // them.
      if (row.day < earliest->day) {
        merged.rows.push_back(Row{row, false});
        added_history = true;
      }
    }
  }
  if (addon_rows.empty()) {
    merged.source = "saves";
  } else {
    // "mixed" only when at least one history row survived the cut.
    merged.source = added_history ? "mixed" : "addon";
  }
  return merged;
}

}  // namespace kv::report
