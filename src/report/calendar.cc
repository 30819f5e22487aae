/*
 * Turns Unix seconds into a calendar date through the C library's broken-down time, in UTC or the
 * local zone. Date arithmetic and formatting use std::chrono's count of days, so moving across
 * month, year and leap-day boundaries follows the calendar.
 */
#include "report/calendar.h"

#include <ctime>

#include <fmt/format.h>

#include "base/civil_time.h"

namespace kv::report {

std::chrono::year_month_day DateOf(int64_t unix_seconds, Zone zone) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  const CivilTime civil = zone == Zone::kUtc ? ToCivilUtc(t) : ToCivilLocal(t);
  const std::tm& tm = civil.tm;
  if (!civil.ok) {
    // A year beyond what the C library can hold, from a damaged file: a day
    // that lies outside every report week.
    return std::chrono::year_month_day(std::chrono::year(1970), std::chrono::month(1),
                                       std::chrono::day(1));
  }
  // tm_year counts from 1900 and tm_mon from 0, so 2026-04-12 arrives as tm_year 126, tm_mon 3,
  // tm_mday 12.
  return std::chrono::year_month_day(std::chrono::year(tm.tm_year + 1900),
                                     std::chrono::month(static_cast<unsigned>(tm.tm_mon + 1)),
                                     std::chrono::day(static_cast<unsigned>(tm.tm_mday)));
}

std::chrono::year_month_day DateOf(SystemTime time, Zone zone) {
  // floor rounds toward the past: 22:00:00.999 stays in second 22:00:00, and -0.5 s becomes -1
  // rather than 0.
  return DateOf(std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count(), zone);
}

std::chrono::year_month_day AddDays(std::chrono::year_month_day date, int days) {
  // Goes through the day count, so 2024-03-01 minus one day gives 2024-02-29.
  return std::chrono::year_month_day(std::chrono::sys_days(date) + std::chrono::days(days));
}

// The zero padding keeps text order the same as date order for years 0 to 9999. For example,
// 2026-4-6 becomes "2026-04-06".
std::string DayText(std::chrono::year_month_day date) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

}  // namespace kv::report
