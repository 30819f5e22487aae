/*
 * MeasureWeek keeps the saves from the seven days before `now` and derives levels, gold, zones,
 * sessions and play time from them, and rateOf turns a Week into gold per day and per hour played.
 * Differences in money and against `now` go through SubSat, so damaged numbers saturate instead of
 * overflowing.
 */
#include "endgame/week.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "report/round.h"
#include "session/saturating.h"

namespace kv::endgame {

// For example, 123456 copper / 100 = 1234.56, which rounds to 1235, and 1235 / 100 = 12.35 gold.
double GoldOf(int64_t copper) { return std::round(static_cast<double>(copper) / 100) / 100; }

double OneDecimal(double value) { return report::RoundTo(value, 1); }

Week MeasureWeek(std::span<const session::Point> history, int64_t now) {
  const int64_t since = session::SubSat(now, kWeekSeconds);
  std::vector<const session::Point*> kept;
  for (const auto& point : history) {
    if (point.at <= now && point.at >= since) kept.push_back(&point);
  }
  Week week;
  if (kept.empty()) return week;
  const session::Point& first = *kept.front();
  // First and last are taken by position, so the levels and gold here assume the history is in
  // time order.
  const session::Point& last = *kept.back();
  week.firstSave = first.at;
  week.startLevel = first.level;
  week.endLevel = last.level;
  week.goldGained = GoldOf(session::SubSat(last.money, first.money));
  week.sessions = 1;
  int64_t played = 0;  // seconds
  std::set<std::string> zones;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (!kept[i]->zone.empty()) zones.insert(kept[i]->zone);
    if (i == 0) continue;
    // Both times lie within the week, so the gap cannot overflow.
    const int64_t gap = kept[i]->at - kept[i - 1]->at;
    // A gap of more than 2700 s (45 minutes) starts a new session and adds no play time, while a
    // shorter gap counts as played.
    if (gap > kSessionGapSeconds) {
      ++week.sessions;
    } else {
      played += gap;
    }
  }
  week.hoursPlayed = OneDecimal(static_cast<double>(played) / 3600);
  week.zones = static_cast<json::Int>(zones.size());
  return week;
}

Rate rateOf(const Week& week, int64_t now) {
  Rate rate;
  rate.hoursPlayed = week.hoursPlayed;
  rate.goldGained = week.goldGained;
  if (week.firstSave != 0) {
    const double days = static_cast<double>(session::SubSat(now, week.firstSave)) / 86400;
    rate.days = std::max(1.0, OneDecimal(days));
    rate.goldPerDay = OneDecimal(rate.goldGained / rate.days);
  }
  if (rate.hoursPlayed > 0) rate.goldPerHourPlayed = OneDecimal(rate.goldGained / rate.hoursPlayed);
  return rate;
}

}  // namespace kv::endgame
