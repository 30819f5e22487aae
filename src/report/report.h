// Report: the weekly report card of one character, built on demand from the
// addon's week log and the companion's save history: pace against a typical
// player and against last week, where time leaked, how each level went, and
// what to fix. Never stored. Plain value and a pure function; safe from any
// thread once the time zone is set.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "base/time_text.h"
#include "contract/snapshot_parts.h"
#include "report/window.h"
#include "session/history.h"

namespace kv::report {

// The least play in a week that makes a report card (with some experience).
inline constexpr double kEnoughMinutes = 30;

struct Report {
  std::string source;  // "addon", "saves" or "mixed"
  Window week;         // the last seven days, today included
  std::optional<Window> lastWeek;  // the seven before, when played enough
  std::vector<Day> days;           // the seven days of the week, oldest first
  std::vector<LevelRow> levels;    // by level
  int vsTypical = 0;               // percent faster (or slower, negative)
  std::optional<int> vsLastWeek;
  std::string headline;
  std::vector<std::string> tips;  // at most three
  std::string share;              // one line for sharing
  bool enough = false;            // at least 30 minutes and some experience
};
KV_JSON_FIELDS(Report,
    json::Field("source", &Report::source),
    json::Field("week", &Report::week),
    json::Field("lastWeek", &Report::lastWeek, json::kOmitEmpty),
    json::Field("days", &Report::days),
    json::Field("levels", &Report::levels, json::kOmitEmpty),
    json::Field("vsTypical", &Report::vsTypical),
    json::Field("vsLastWeek", &Report::vsLastWeek, json::kOmitEmpty),
    json::Field("headline", &Report::headline),
    json::Field("tips", &Report::tips, json::kOmitEmpty),
    json::Field("share", &Report::share, json::kOmitEmpty),
    json::Field("enough", &Report::enough))

// The report for the week that ends on `now`'s date in `zone`, from the
// Snapshot's week log and the character's save history.
Report Build(std::span<const contract::WeekDay> weekLog, std::span<const session::Point> history,
             SystemTime now, Zone zone = Zone::kLocal);

}  // namespace kv::report
