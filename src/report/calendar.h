// Calendar days for the weekly report: the date of an instant in the local
// time zone (or UTC), written and compared as ISO 8601 text "2026-04-12".
// Pure functions; safe from any thread once the time zone is set.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/time_text.h"

namespace kv::report {

// The calendar date of Unix second `unix_seconds` in `zone`.
std::chrono::year_month_day DateOf(int64_t unix_seconds, Zone zone);
std::chrono::year_month_day DateOf(SystemTime time, Zone zone);

// `date` moved by `days` calendar days (negative: back).
std::chrono::year_month_day AddDays(std::chrono::year_month_day date, int days);

// "YYYY-MM-DD".
std::string DayText(std::chrono::year_month_day date);

}  // namespace kv::report
