// Totals over a range of days for the weekly report: the Window of a week or
// a day, and the per-level rows of a week, with the typical player's pace to
// compare against. Plain values and pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "report/rows.h"

namespace kv::report {

// Experience per hour of a typical player at `level`; 0 outside 1..59.
double TypicalXPPerHour(json::Int level);

// Figures are rounded half away from zero: minutes to 1 decimal, levels,
// hours and speed to 2.
struct Window {
  std::string from;  // first day, "YYYY-MM-DD"
  std::string to;    // last day
  double minutes = 0;
  int64_t xp = 0;
  double levels = 0;  // levels gained, as parts of each level's requirement
  json::Int startLevel = 0;  // lowest level among the rows
  json::Int endLevel = 0;    // highest
  double typicalHours = 0;  // a typical player's hours for the same experience
  double speed = 0;         // typicalHours per hour played; above 1 is faster
  json::Int deaths = 0;
  double deadMinutes = 0;
  double taxiMinutes = 0;
  double runMinutes = 0;     // long runs with nothing to show
  double detourMinutes = 0;  // zones well below the character's level
  double dungeonMinutes = 0;
  double lostMinutes = 0;  // dead, taxi, run and detour minutes
  bool measured = false;   // an addon row is in range, so the leaks are real
};
KV_JSON_FIELDS(Window,
    json::Field("from", &Window::from),
    json::Field("to", &Window::to),
    json::Field("minutes", &Window::minutes),
    json::Field("xp", &Window::xp),
    json::Field("levels", &Window::levels),
    json::Field("startLevel", &Window::startLevel, json::kOmitEmpty),
    json::Field("endLevel", &Window::endLevel, json::kOmitEmpty),
    json::Field("typicalHours", &Window::typicalHours),
    json::Field("speed", &Window::speed),
    json::Field("deaths", &Window::deaths),
    json::Field("deadMinutes", &Window::deadMinutes),
    json::Field("taxiMinutes", &Window::taxiMinutes),
    json::Field("runMinutes", &Window::runMinutes),
    json::Field("detourMinutes", &Window::detourMinutes),
    json::Field("dungeonMinutes", &Window::dungeonMinutes),
    json::Field("lostMinutes", &Window::lostMinutes),
    json::Field("measured", &Window::measured))

// One day of the week at a glance.
struct Day {
  std::string day;
  double minutes = 0;
  int64_t xp = 0;
  double speed = 0;
};
KV_JSON_FIELDS(Day,
    json::Field("day", &Day::day),
    json::Field("minutes", &Day::minutes),
    json::Field("xp", &Day::xp),
    json::Field("speed", &Day::speed, json::kOmitEmpty))

// How one level went this week.
struct LevelRow {
  json::Int level = 0;
  double minutes = 0;
  int64_t xp = 0;
  double share = 0;    // part of the level's requirement gained this week
  double hours = 0;    // the whole level at this week's pace; 0 when unsure
  double typical = 0;  // a typical player's hours for the whole level
};
KV_JSON_FIELDS(LevelRow,
    json::Field("level", &LevelRow::level),
    json::Field("minutes", &LevelRow::minutes),
    json::Field("xp", &LevelRow::xp),
    json::Field("share", &LevelRow::share),
    json::Field("hours", &LevelRow::hours, json::kOmitEmpty),
    json::Field("typical", &LevelRow::typical))

// Totals over the rows whose day lies from `from` to `to`, both included
// (ISO dates compare as text).
Window window(std::span<const Row> rows, const std::string& from, const std::string& to);

// One row per level among the rows in range (levels above 0), by level.
std::vector<LevelRow> levelRows(std::span<const Row> rows, const std::string& from,
                                const std::string& to);

}  // namespace kv::report
