/*
 * Tests of the sentence builders against whole expected strings. The tip texts are copied here as
 * runtime format strings and filled in by Deaths and Tip, so any wording change in texts.cc must
 * be repeated here. kWebDomain is read from the build rather than spelled out.
 */
#include "report/texts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace kv::report {
namespace {

using ::testing::ElementsAre;

// Starts right after the death count; Deaths prepends the count and the plural ending.
constexpr const char* kDeathsTip =
    " cost you {}. Skip quests 3 or more levels above you, rest to full before pulling groups, and pull "
    "one at a time near elites.";
constexpr const char* kRunsTip =
    "{} went to long runs with nothing to show. Pick up every quest in a hub before you leave, finish "
    "objectives that sit close together in one loop, and take flight paths as you pass them.";
constexpr const char* kFlightsTip =
    "{} on flight paths. Set your hearthstone at the hub you'll come back to, and batch turn-ins so one "
    "flight covers several.";
constexpr const char* kDetoursTip =
    "{} in zones well below your level, where quests pay little XP. Drop those quests and follow the "
    "route to a zone at your level.";
// Not a format string; it is compared as it stands.
constexpr const char* kUpdateTip =
    "Update the Wayloom addon to 0.9.6 or later so the report card can see deaths, travel and detours.";
constexpr const char* kNoLeakTip =
    "Hardly any time leaked this week. Keep following the route and use rested XP when you have it.";

std::string Deaths(int deaths, const char* duration) {
  return fmt::format("{} death{}", deaths, deaths == 1 ? "" : "s") +
         fmt::format(fmt::runtime(kDeathsTip), duration);
}
// fmt::runtime is needed because the format arrives through a pointer parameter, which
// compile-time format checking cannot see.
std::string Tip(const char* format, const char* duration) {
  return fmt::format(fmt::runtime(format), duration);
}

// The cases sit on both sides of the ±2 band and at the lowest int, whose negation needs 64 bits.
TEST(FasterTest, PercentTexts) {
  const std::pair<int, const char*> cases[] = {
      {25, "25% faster"}, {3, "3% faster"},     {2, "about as fast"},
      {0, "about as fast"}, {-2, "about as fast"}, {-3, "3% slower"},
      {-140, "140% slower"}, {std::numeric_limits<int>::min(), "2147483648% slower"},
  };
  for (const auto& [percent, want] : cases) EXPECT_EQ(faster(percent), want) << percent;
}

// 0.5 rounds up to 1m and 59.5 to a full hour, 1439.6 rounds to 1440 and shows as 24 hours, and
// hours have no upper limit.
TEST(DurationTest, MinutesAndHours) {
  const std::pair<double, const char*> cases[] = {
      {0, "0m"},        {0.4, "0m"},         {0.5, "1m"},          {59.4, "59m"},    {59.5, "1h 00m"},
      {60, "1h 00m"},   {303, "5h 03m"},     {125.2, "2h 05m"},    {1439.6, "24h 00m"},
      {6000, "100h 00m"},
  };
  for (const auto& [minutes, want] : cases) EXPECT_EQ(Duration(minutes), want) << minutes;
}

// A last-week percent of 2 or -2 lies within the band, so the headline falls back to vsTypical
// even when last week is present.
TEST(HeadlineTest, LastWeekFirstThenTypicalPlayer) {
  struct Case {
    int vs_typical;
    std::optional<int> vs_last_week;
    const char* want;
  };
  const Case cases[] = {
      {25, 25, "You leveled 25% faster this week than last week."},
      {25, -10, "You leveled 10% slower this week than last week."},
      {40, 2, "You leveled 40% faster than a typical player this week."},
      {40, -2, "You leveled 40% faster than a typical player this week."},
      {-1, std::nullopt, "You leveled at a typical player's pace this week."},
      {2, 0, "You leveled at a typical player's pace this week."},
      {-2, std::nullopt, "You leveled at a typical player's pace this week."},
      {3, std::nullopt, "You leveled 3% faster than a typical player this week."},
      {-30, std::nullopt, "You leveled 30% slower than a typical player this week."},
  };
  for (const auto& c : cases) {
    Report report;
    report.vsTypical = c.vs_typical;
    report.vsLastWeek = c.vs_last_week;
    EXPECT_EQ(headline(report), c.want) << c.vs_typical;
  }
}

// In "three of four", detours stay out at 9 minutes and the rest sort as 40, 12 and 5. In "four
// leaks", the order is 75, 61, 30 and 10, and runs are cut. With all four at 30 the table order
// decides, and zero deaths still reads "0 deaths".
TEST(TipsTest, LargestLeaksFirst) {
  struct Case {
    const char* name;
    Window week;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"not measured by the addon: only the update tip",
       {.deaths = 9, .deadMinutes = 50, .taxiMinutes = 90, .measured = false}, {kUpdateTip}},
      {"nothing leaked", {.measured = true}, {kNoLeakTip}},
      {"just below every threshold",
       {.deaths = 1, .deadMinutes = 4.9, .taxiMinutes = 29.9, .runMinutes = 9.9, .detourMinutes = 9.9,
        .measured = true},
       {kNoLeakTip}},
      {"three of four, flights first, one death",
       {.deaths = 1, .deadMinutes = 5, .taxiMinutes = 40, .runMinutes = 12, .detourMinutes = 9,
        .measured = true},
       {Tip(kFlightsTip, "40m"), Tip(kRunsTip, "12m"), Deaths(1, "5m")}},
      {"four leaks keep the three largest",
       {.deaths = 4, .deadMinutes = 75, .taxiMinutes = 30, .runMinutes = 10, .detourMinutes = 61,
        .measured = true},
       {Deaths(4, "1h 15m"), Tip(kDetoursTip, "1h 01m"), Tip(kFlightsTip, "30m")}},
      {"equal weights keep the table order",
       {.deaths = 0, .deadMinutes = 30, .taxiMinutes = 30, .runMinutes = 30, .detourMinutes = 30,
        .measured = true},
       {Deaths(0, "30m"), Tip(kRunsTip, "30m"), Tip(kFlightsTip, "30m")}},
      {"one leak alone", {.detourMinutes = 10, .measured = true}, {Tip(kDetoursTip, "10m")}},
  };
  for (const auto& c : cases) EXPECT_EQ(tips(c.week), c.want) << c.name;
}

// 303 minutes over 2.9 levels is 1.74 hours, shown as 1.7. 45 minutes over 0.5 levels is 1.5. 15
// minutes for one level is 0.25, rounded half away to 0.3. With last week at 2 and vsTypical at 1,
// neither differs, so the pace reads "about as fast".
TEST(ShareTest, OneLineSummary) {
  // Every share line ends with this suffix, built from the domain the build supplied.
  const std::string site = fmt::format(". Measured by Wayloom ({})", kWebDomain);
  EXPECT_FALSE(kWebDomain.empty());
  struct Case {
    const char* name;
    Window week;
    int vs_typical;
    std::optional<int> vs_last_week;
    std::string want;
  };
  const Case cases[] = {
      {"levels 12 to 15", {.minutes = 303, .levels = 2.9, .startLevel = 12, .endLevel = 15}, 25, std::nullopt,
       "My week in WoW: levels 12 to 15, 5h 03m played, 1.7 h per level, 25% faster than a typical player"},
      {"one level, against last week", {.minutes = 45, .levels = 0.5, .startLevel = 20, .endLevel = 20}, 25,
       -12, "My week in WoW: level 20, 45m played, 1.5 h per level, 12% slower than last week"},
      {"last week about the same", {.minutes = 45, .levels = 0.5, .startLevel = 20, .endLevel = 20}, 1, 2,
       "My week in WoW: level 20, 45m played, 1.5 h per level, about as fast as a typical player"},
      {"hours per level round half away from zero",
       {.minutes = 15, .levels = 1, .startLevel = 7, .endLevel = 8}, -10, std::nullopt,
       "My week in WoW: levels 7 to 8, 15m played, 0.3 h per level, 10% slower than a typical player"},
      {"no levels gained", {.minutes = 60, .levels = 0, .startLevel = 60, .endLevel = 60}, -100,
       std::nullopt, "My week in WoW: level 60, 1h 00m played, 0.0 h per level, 100% slower than a typical player"},
  };
  for (const auto& c : cases) {
    Report report;
    report.week = c.week;
    report.vsTypical = c.vs_typical;
    report.vsLastWeek = c.vs_last_week;
    EXPECT_EQ(share(report), c.want + site) << c.name;
  }
}

}  // namespace
}  // namespace kv::report
