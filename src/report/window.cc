#include "report/window.h"

#include <algorithm>
#include <map>

#include "chatlog/xp_table.h"
#include "report/round.h"
#include "session/saturating.h"

namespace kv::report {
namespace {

bool InRange(const Row& row, const std::string& from, const std::string& to) {
  return row.day >= from && row.day <= to;
}

bool Levelling(json::Int level) { return level >= 1 && level < chatlog::kMaxLevel; }

}  // namespace

double TypicalXPPerHour(json::Int level) {
  if (!Levelling(level)) return 0;
  return 85.0 * (5.0 * static_cast<double>(level) + 45.0);
}

Window window(std::span<const Row> rows, const std::string& from, const std::string& to) {
  Window w;
  w.from = from;
  w.to = to;
  json::Int deaths = 0;
  bool any = false;
  for (const Row& row : rows) {
    if (!InRange(row, from, to)) continue;
    w.minutes += row.minutes;
    w.xp = session::AddSat(w.xp, row.xp);
    deaths = session::AddSat(deaths, row.deaths);
    w.deadMinutes += row.deadMinutes;
    w.taxiMinutes += row.taxiMinutes;
    w.runMinutes += row.runMinutes;
    w.detourMinutes += row.lowZoneMinutes;
    w.dungeonMinutes += row.dungeonMinutes;
    w.startLevel = any ? std::min(w.startLevel, row.level) : row.level;
    w.endLevel = any ? std::max(w.endLevel, row.level) : row.level;
    any = true;
    if (row.addon) w.measured = true;
    if (Levelling(row.level)) {
      const double xp = static_cast<double>(row.xp.value);
      w.levels += xp / static_cast<double>(chatlog::XPForLevel(row.level));
      w.typicalHours += xp / TypicalXPPerHour(row.level);
    }
  }
  if (w.minutes > 0) w.speed = w.typicalHours / (w.minutes / 60);
  w.lostMinutes = w.deadMinutes + w.taxiMinutes + w.runMinutes + w.detourMinutes;
  w.deaths = deaths;

  w.minutes = RoundTo(w.minutes, 1);
  w.levels = RoundTo(w.levels, 2);
  w.typicalHours = RoundTo(w.typicalHours, 2);
  w.speed = RoundTo(w.speed, 2);
  w.deadMinutes = RoundTo(w.deadMinutes, 1);
  w.taxiMinutes = RoundTo(w.taxiMinutes, 1);
  w.runMinutes = RoundTo(w.runMinutes, 1);
  w.detourMinutes = RoundTo(w.detourMinutes, 1);
  w.dungeonMinutes = RoundTo(w.dungeonMinutes, 1);
  w.lostMinutes = RoundTo(w.lostMinutes, 1);
  return w;
}

std::vector<LevelRow> levelRows(std::span<const Row> rows, const std::string& from,
                                const std::string& to) {
  std::map<json::Int, LevelRow> by_level;
  for (const Row& row : rows) {
    if (!InRange(row, from, to) || row.level <= 0) continue;
    LevelRow& level = by_level[row.level];
    level.level = row.level;
    level.minutes += row.minutes;
    level.xp = session::AddSat(level.xp, row.xp);
  }
  std::vector<LevelRow> out;
  out.reserve(by_level.size());
  for (auto& [number, level] : by_level) {
    const int64_t requirement = chatlog::XPForLevel(number);
    if (requirement > 0) {
      level.typical = RoundTo(static_cast<double>(requirement) / TypicalXPPerHour(number), 2);
    }
    if (requirement > 0 && level.xp > 0) {
      const double part = static_cast<double>(level.xp) / static_cast<double>(requirement);
      level.share = RoundTo(part, 2);
      // A small part of a level, or a few minutes, says little about the
      // whole level.
      if (level.share >= 0.15 && level.minutes >= 10) level.hours = RoundTo(level.minutes / 60 / part, 2);
    }
    level.minutes = RoundTo(level.minutes, 1);
    out.push_back(level);
  }
  return out;
}

}  // namespace kv::report
