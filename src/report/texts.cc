/*
 * Writes the report card's sentences from a Report or a Window, with faster and Duration as the
 * pieces. headline and share use the last-week percent only when it lies outside the ±2 band that
 * kSamePace sets, and otherwise use the typical-player percent. tips ranks the leaks that pass
 * their thresholds.
 */
#include "report/texts.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "report/round.h"

#ifndef KV_WEB_DOMAIN
#error "KV_WEB_DOMAIN must name the product's web domain"
#endif

namespace kv::report {

// Set by the build through KV_WEB_DOMAIN; the #error above stops the build when the macro is not
// defined.
const std::string_view kWebDomain = KV_WEB_DOMAIN;

namespace {

// Percent differences within this are "about as fast".
constexpr int kSamePace = 2;

// Only values strictly outside the band differ: 2 and -2 count as the same pace.
bool Differs(int percent) { return percent > kSamePace || percent < -kSamePace; }

struct Leak {
  double minutes;
  std::string tip;
};

}  // namespace

std::string faster(int percent) {
  if (percent > kSamePace) return fmt::format("{}% faster", percent);
  if (percent >= -kSamePace) return "about as fast";
  // Negating in int64_t lets the lowest int print as 2147483648.
  return fmt::format("{}% slower", -static_cast<int64_t>(percent));
}

std::string Duration(double minutes) {
  // Rounds before splitting into hours and minutes, so 59.5 becomes 60 and prints as "1h 00m".
  const int64_t whole = RoundToWhole<int64_t>(minutes);
  if (whole < 60) return fmt::format("{}m", whole);
  return fmt::format("{}h {:02}m", whole / 60, whole % 60);
}

std::string headline(const Report& report) {
  if (report.vsLastWeek && Differs(*report.vsLastWeek)) {
    return fmt::format("You leveled {} this week than last week.", faster(*report.vsLastWeek));
  }
  if (!Differs(report.vsTypical)) return "You leveled at a typical player's pace this week.";
  return fmt::format("You leveled {} than a typical player this week.", faster(report.vsTypical));
}

// The thresholds are inclusive: 5 minutes dead, 10 minutes of runs, 30 minutes of flights and 10
// minutes of detours. An unmeasured week gets the update tip whatever its figures.
std::vector<std::string> tips(const Window& week) {
  if (!week.measured) {
    return {"Update the Wayloom addon to 0.9.6 or later so the report card can see deaths, travel "
            "and detours."};
  }
  std::vector<Leak> leaks;
  if (week.deadMinutes >= 5) {
    // Singular only for exactly one death, so zero deaths reads "0 deaths".
    leaks.push_back({week.deadMinutes,
                     fmt::format("{} death{} cost you {}. Skip quests 3 or more levels above you, rest "
                                 "to full before pulling groups, and pull one at a time near elites.",
                                 week.deaths, week.deaths == 1 ? "" : "s", Duration(week.deadMinutes))});
  }
  if (week.runMinutes >= 10) {
    leaks.push_back({week.runMinutes,
                     fmt::format("{} went to long runs with nothing to show. Pick up every quest in a "
                                 "hub before you leave, finish objectives that sit close together in "
                                 "one loop, and take flight paths as you pass them.",
                                 Duration(week.runMinutes))});
  }
  if (week.taxiMinutes >= 30) {
    leaks.push_back({week.taxiMinutes,
                     fmt::format("{} on flight paths. Set your hearthstone at the hub you'll come back "
                                 "to, and batch turn-ins so one flight covers several.",
                                 Duration(week.taxiMinutes))});
  }
  if (week.detourMinutes >= 10) {
    leaks.push_back({week.detourMinutes,
                     fmt::format("{} in zones well below your level, where quests pay little XP. Drop "
                                 "those quests and follow the route to a zone at your level.",
                                 Duration(week.detourMinutes))});
  }
  if (leaks.empty()) {
    return {"Hardly any time leaked this week. Keep following the route and use rested XP when you "
            "have it."};
  }
  // Largest first. stable_sort keeps the order above (deaths, runs, flights, detours) for equal
  // minutes before the list is cut to three.
  std::stable_sort(leaks.begin(), leaks.end(),
                   [](const Leak& a, const Leak& b) { return a.minutes > b.minutes; });
  std::vector<std::string> out;
  for (size_t i = 0; i < leaks.size() && i < 3; ++i) out.push_back(std::move(leaks[i].tip));
  return out;
}

std::string share(const Report& report) {
  const Window& week = report.week;
  const std::string levels = week.startLevel < week.endLevel
                                 ? fmt::format("levels {} to {}", week.startLevel, week.endLevel)
                                 : fmt::format("level {}", week.endLevel);
  // Zero levels gives 0 instead of a division by zero. 303 minutes over 2.9 levels is 1.74 hours,
  // shown as 1.7.
  const double hours_per_level = week.levels != 0 ? week.minutes / 60 / week.levels : 0;
  // Makes the same choice as headline, and reads "about as fast" when neither comparison differs.
  const std::string pace = report.vsLastWeek && Differs(*report.vsLastWeek)
                               ? fmt::format("{} than last week", faster(*report.vsLastWeek))
                               : Differs(report.vsTypical)
                                     ? fmt::format("{} than a typical player", faster(report.vsTypical))
                                     : std::string("about as fast as a typical player");
  // Adding 0.0 turns a negative zero into positive zero, so the line shows "0.0" rather than
  // "-0.0". RoundTo rounds half away from zero, so 0.25 shows as 0.3.
  return fmt::format("My week in WoW: {}, {} played, {:.1f} h per level, {}. Measured by Wayloom ({})",
                     levels, Duration(week.minutes), RoundTo(hours_per_level, 1) + 0.0, pace, kWebDomain);
}

}  // namespace kv::report
