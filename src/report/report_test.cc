/*
 * Tests of Build, which turns the addon's week-log rows and the save history into a Report
 * covering the seven days ending today and the seven days before. Each test runs under a fixture
 * that pins the local zone to Europe/Berlin, so "today" and every day boundary are fixed for kNow.
 * The cases follow the data from the input rows through the merge to totals, per-day and per-level
 * figures, and the comparisons with a typical player and with last week. They end with the
 * headline, tips, share line and JSON text.
 */
#include "report/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "report/testutil.h"
#include "report/texts.h"

namespace kv::report {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::DayRow;
using testing::Leaks;

// Copied from the texts module; the tests compare whole strings, so any change to that wording
// must be made here too.
constexpr const char* kUpdateTip =
    "Update the Wayloom addon to 0.9.6 or later so the report card can see deaths, travel and detours.";
constexpr const char* kNotEnough = "Play at least 30 minutes this week and your report card fills in.";

// Sunday 2026-04-12, 20:00 in Berlin (UTC+2); the week runs from Monday
// 2026-04-06, last week from 2026-03-30 to 2026-04-05.
constexpr int64_t kNowUnix = 1'775'952'000 + 18 * 3600;
const SystemTime kNow{std::chrono::seconds(kNowUnix)};

// The member sets TZ for the whole test and restores it afterwards; TZ is process-wide, so these
// tests must not run on parallel threads.
class BuildTest : public ::testing::Test {
 private:
  testing::ScopedTimeZone zone_{"Europe/Berlin"};
};

// xp_max defaults to 0, which is enough because these tests stay within one level per save pair.
session::Point Save(int64_t at, int level, int64_t xp, int64_t xp_max = 0) {
  return session::Point{.at = at, .level = level, .xp = xp, .xpMax = xp_max};
}

std::vector<std::string> DayNames(const Report& r) {
  std::vector<std::string> names;
  for (const Day& d : r.days) names.push_back(d.day);
  return names;
}

// With no addon rows the week is built from saves alone, so it is marked unmeasured and gets only
// the update tip; with nothing before this week there is no last-week comparison.
TEST_F(BuildTest, HistoryOnlyIsUnmeasured) {
  // Saves 20 minutes apart this morning, 3000 experience in 40 minutes.
  const int64_t morning = kNowUnix - 10 * 3600;
  const std::vector<session::Point> history = {Save(morning, 10, 1000), Save(morning + 1200, 10, 2500),
                                               Save(morning + 2400, 10, 4000)};
  const Report r = Build({}, history, kNow);
  EXPECT_EQ(r.source, "saves");
  EXPECT_TRUE(r.enough);
  EXPECT_FALSE(r.week.measured);
  EXPECT_EQ(r.week.from, "2026-04-06");
  EXPECT_EQ(r.week.to, "2026-04-12");
  EXPECT_DOUBLE_EQ(r.week.minutes, 40);
  EXPECT_EQ(r.week.xp, 3000);
  EXPECT_THAT(r.tips, ElementsAre(kUpdateTip));
  // 3000 / 8075 typical hours in 2/3 of an hour: speed 0.56.
  EXPECT_DOUBLE_EQ(r.week.speed, 0.56);
  // vsTypical is the speed as a percent difference: a speed of 0.56 gives (0.56 - 1) * 100 = -44.
  EXPECT_EQ(r.vsTypical, -44);
  EXPECT_FALSE(r.vsLastWeek);
  EXPECT_FALSE(r.lastWeek);
  EXPECT_EQ(r.headline, "You leveled 44% slower than a typical player this week.");
  EXPECT_EQ(r.share, fmt::format("My week in WoW: level 10, 40m played, 1.7 h per level, 44% slower than a "
                                 "typical player. Measured by Wayloom ({})",
                                 kWebDomain));
  // The week always lists seven days, oldest first, ending on today's date in the fixture's zone.
  EXPECT_THAT(DayNames(r), ElementsAre("2026-04-06", "2026-04-07", "2026-04-08", "2026-04-09",
                                       "2026-04-10", "2026-04-11", "2026-04-12"));
  EXPECT_DOUBLE_EQ(r.days.back().minutes, 40);
  EXPECT_EQ(r.days.back().xp, 3000);
  ASSERT_EQ(r.levels.size(), 1u);
  EXPECT_EQ(r.levels[0].level, 10);
}

// Addon rows replace the history from the addon's earliest day on, and history of earlier days
// fills in, so the source becomes "mixed".
TEST_F(BuildTest, AddonLogWinsOverTheHistoryFromItsFirstDay) {
  // The addon logs from Tuesday; the history has Sunday and Monday before it
  // (last week's Sunday and this week's Monday) and Wednesday, which the
  // addon's own rows cover.
  const std::vector<contract::WeekDay> week_log = {
      DayRow("2026-04-07", 12, 60, 5000, {.deaths = 1, .dead = 6}),
      DayRow("2026-04-08", 12, 30, 2000),
  };
  auto pair_on = [](int64_t day_noon_utc, int minutes, int64_t xp) {
    return std::vector<session::Point>{Save(day_noon_utc, 11, 0), Save(day_noon_utc + minutes * 60, 11, xp)};
  };
  const int64_t sunday = 1'775'390'400;  // 2026-04-05 12:00 UTC
  std::vector<session::Point> history;
  // The pairs fall on the Sunday before this week, on Monday and on Wednesday; the Wednesday pair,
  // with its 9999 experience, is dropped because the addon covers that day.
  for (auto part : {pair_on(sunday, 20, 1000), pair_on(sunday + 86400, 30, 1500),
                    pair_on(sunday + 3 * 86400, 40, 9999)}) {
    history.insert(history.end(), part.begin(), part.end());
  }
  const Report r = Build(week_log, history, kNow);
  EXPECT_EQ(r.source, "mixed");
  EXPECT_TRUE(r.week.measured);
  // Monday's 30 history minutes plus Tuesday's 60 and Wednesday's 30 from the addon; Sunday's 20
  // minutes fall in last week.
  EXPECT_DOUBLE_EQ(r.week.minutes, 30 + 60 + 30);
  EXPECT_EQ(r.week.xp, 1500 + 5000 + 2000);
  EXPECT_EQ(r.week.startLevel, 11);
  EXPECT_EQ(r.week.endLevel, 12);
  // Index 0 is Monday; Thursday to Sunday had no play and still appear as zero rows.
  const std::vector<std::pair<double, int64_t>> want_days = {{30, 1500}, {60, 5000}, {30, 2000}, {0, 0},
                                                             {0, 0},     {0, 0},     {0, 0}};
  for (size_t i = 0; i < want_days.size(); ++i) {
    EXPECT_DOUBLE_EQ(r.days[i].minutes, want_days[i].first) << i;
    EXPECT_EQ(r.days[i].xp, want_days[i].second) << i;
  }
  // Last week holds only Sunday's 20 minutes: too little to compare with.
  EXPECT_FALSE(r.lastWeek);
  EXPECT_FALSE(r.vsLastWeek);
  // One death, 6 minutes: the only leak worth a tip.
  ASSERT_EQ(r.tips.size(), 1u);
  EXPECT_THAT(r.tips[0], ::testing::StartsWith("1 death cost you 6m."));
}

// Speed is experience per hour against 8075. In the first case 10094 an hour is 1.25 this week and
// 8075 is 1.00 last week, so both percents are 25 and the headline compares the weeks. In the
// within-2-percent case 11305 gives 1.40 and 11143 about 1.38, roughly 1% apart, so the headline
// falls back to the typical player at +40.
TEST_F(BuildTest, ComparesWithLastWeek) {
  struct Case {
    const char* name;
    std::vector<contract::WeekDay> week_log;
    int want_vs_typical;
    std::optional<int> want_vs_last_week;
    std::string want_headline;
  };
  // At level 10 a typical player earns 8075 experience an hour.
  const Case cases[] = {
      {"speed 1.25 against 1.00",
       {DayRow("2026-04-10", 10, 60, 10094), DayRow("2026-04-01", 10, 60, 8075)}, 25, 25,
       "You leveled 25% faster this week than last week."},
      {"speed 0.99 and no last week", {DayRow("2026-04-10", 10, 60, 7994)}, -1, std::nullopt,
       "You leveled at a typical player's pace this week."},
      {"last week below 30 minutes is left out",
       {DayRow("2026-04-10", 10, 60, 7994), DayRow("2026-04-05", 10, 29.94, 8075)}, -1, std::nullopt,
       "You leveled at a typical player's pace this week."},
      {"last week without experience is left out",
       {DayRow("2026-04-10", 10, 60, 16150), DayRow("2026-04-05", 10, 120, 0)}, 100, std::nullopt,
       "You leveled 100% faster than a typical player this week."},
      {"within 2 percent of last week: the typical player",
       {DayRow("2026-04-10", 10, 60, 11305), DayRow("2026-03-30", 10, 60, 11143)}, 40, 1,
       "You leveled 40% faster than a typical player this week."},
      {"rows before last week and after today do not count",
       {DayRow("2026-04-10", 10, 60, 8075), DayRow("2026-03-29", 10, 600, 100),
        DayRow("2026-04-13", 10, 600, 100)}, 0, std::nullopt,
       "You leveled at a typical player's pace this week."},
  };
  for (const auto& c : cases) {
    const Report r = Build(c.week_log, {}, kNow);
    EXPECT_EQ(r.source, "addon") << c.name;
    EXPECT_TRUE(r.enough) << c.name;
    EXPECT_EQ(r.vsTypical, c.want_vs_typical) << c.name;
    EXPECT_EQ(r.vsLastWeek, c.want_vs_last_week) << c.name;
    // lastWeek is present exactly when it is compared: last-week rows under 30 minutes or without
    // experience drop both.
    EXPECT_EQ(r.lastWeek.has_value(), c.want_vs_last_week.has_value()) << c.name;
    EXPECT_EQ(r.headline, c.want_headline) << c.name;
    EXPECT_FALSE(r.share.empty()) << c.name;
  }
}

// Enough play means at least 30 minutes with some experience, summed over this week's days only;
// the 29.96 and 29.94 cases place the boundary between them.
TEST_F(BuildTest, EnoughPlay) {
  struct Case {
    const char* name;
    std::vector<contract::WeekDay> week_log;
    bool want;
  };
  const Case cases[] = {
      {"29.96 minutes rounds to 30", {DayRow("2026-04-12", 10, 29.96, 100)}, true},
      {"29.94 minutes", {DayRow("2026-04-12", 10, 29.94, 100)}, false},
      {"no experience", {DayRow("2026-04-12", 10, 300, 0)}, false},
      {"spread over the week", {DayRow("2026-04-06", 10, 15, 50), DayRow("2026-04-12", 10, 15, 50)}, true},
      {"only last week", {DayRow("2026-04-05", 10, 300, 5000)}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Build(c.week_log, {}, kNow).enough, c.want) << c.name;
}

// With only 20 minutes this week the figures stay, but every verdict is cleared and the headline
// asks for more play; last week's 60 minutes are still reported without a comparison.
TEST_F(BuildTest, NotEnoughKeepsTheFiguresWithoutVerdicts) {
  const std::vector<contract::WeekDay> week_log = {
      DayRow("2026-04-12", 10, 20, 800, {.deaths = 3, .dead = 15}),
      DayRow("2026-04-01", 10, 60, 8075),
  };
  const Report r = Build(week_log, {}, kNow);
  EXPECT_FALSE(r.enough);
  EXPECT_EQ(r.headline, kNotEnough);
  EXPECT_EQ(r.vsTypical, 0);
  EXPECT_FALSE(r.vsLastWeek);
  EXPECT_TRUE(r.lastWeek);
  EXPECT_THAT(r.tips, IsEmpty());
  EXPECT_TRUE(r.share.empty());
  // Empty tips, an empty share line and an absent vsLastWeek are left out of the JSON entirely.
  const std::string text = json::Encode(r);
  EXPECT_EQ(text.find("\"tips\""), std::string::npos);
  EXPECT_EQ(text.find("\"share\":\""), std::string::npos);  // the line, not a level's share
  EXPECT_EQ(text.find("\"vsLastWeek\""), std::string::npos);
  // Days without play carry no speed key. The day with play has 800 experience in 20 minutes,
  // which is 2400 an hour, and 2400 / 8075 is about 0.3. The key order is fixed, from source first
  // to enough last.
  EXPECT_THAT(text, ::testing::HasSubstr(
                        R"("days":[{"day":"2026-04-06","minutes":0,"xp":0},)"));
  EXPECT_THAT(text, ::testing::HasSubstr(
                        R"({"day":"2026-04-12","minutes":20,"xp":800,"speed":0.3}],)"
                        R"("levels":[{"level":10,"minutes":20,"xp":800,"share":0.11,"typical":0.94}],)"
                        R"("vsTypical":0,"headline":")"));
  EXPECT_THAT(text, ::testing::EndsWith(R"("enough":false})"));
  EXPECT_THAT(text, ::testing::StartsWith(R"({"source":"addon","week":{"from":"2026-04-06")"));

  // Nothing at all.
  const Report empty = Build({}, {}, kNow);
  // Empty inputs still give seven zero days and no levels, and the source is "saves" because there
  // are no addon rows.
  EXPECT_EQ(empty.source, "saves");
  EXPECT_EQ(empty.headline, kNotEnough);
  EXPECT_EQ(empty.days.size(), 7u);
  EXPECT_THAT(empty.levels, IsEmpty());
}

// The week is the seven days ending today, not a calendar week. 22:30 UTC on Sunday is already
// Monday in Berlin, so with the local zone the week ends on Monday and starts on the Tuesday
// before, and last week shifts by one day as well.
TEST_F(BuildTest, WeekEndsOnTodayInTheGivenZone) {
  // 00:30 on Monday 13 April in Berlin is still Sunday in UTC.
  const SystemTime just_after_midnight{std::chrono::seconds(1'775'952'000 + 22 * 3600 + 1800)};
  EXPECT_EQ(Build({}, {}, just_after_midnight, Zone::kLocal).week.to, "2026-04-13");
  EXPECT_EQ(Build({}, {}, just_after_midnight, Zone::kUtc).week.to, "2026-04-12");
  EXPECT_EQ(Build({}, {}, just_after_midnight, Zone::kUtc).week.from, "2026-04-06");
  const std::vector<contract::WeekDay> week_log = {DayRow("2026-04-01", 10, 60, 8075)};
  const Report r = Build(week_log, {}, just_after_midnight, Zone::kLocal);
  ASSERT_TRUE(r.lastWeek);
  EXPECT_EQ(r.lastWeek->from, "2026-03-31");
  EXPECT_EQ(r.lastWeek->to, "2026-04-06");
}

}  // namespace
}  // namespace kv::report
