/*
 * Tests MeasureWeek on a mixed history, an empty history and extreme values, and tests rateOf on a
 * table of weeks, comparing structs through their JSON encoding.
 */
#include "endgame/week.h"

#include <climits>

#include <gtest/gtest.h>

namespace kv::endgame {
namespace {

constexpr int64_t kNow = 1'800'000'000;

// Builds a save point with the given time, money, zone and level, leaving its other fields zero or
// empty.
session::Point At(int64_t at, int64_t money = 0, std::string zone = "", json::Int level = 60) {
  return session::Point{at, level, 0, 0, money, std::move(zone), {}};
}

TEST(MeasureWeekTest, SessionsAndHoursPlayed) {
  // 10:00, 10:20, 10:40 and 14:00 of a day in the last week.
  const int64_t ten = kNow - 86400;
  // Four saves from one day are kept. The two 1200 s gaps give 2400 s, which is 0.7 h, and the
  // 12000 s gap to 14:00 starts a second session. Gold is 3000000 - 1000000 copper = 200 gold, and
  // the empty zone is not counted.
  const std::vector<session::Point> history = {
      At(kNow - 9 * 86400, 0, "Too old"),  // before the week: not counted
      At(ten, 1000000, "Tanaris", 58), At(ten + 1200, 1000000, "Tanaris", 58),
      At(ten + 2400, 1500000, "", 59), At(ten + 4 * 3600, 3000000, "Feralas", 59),
      At(kNow + 60, 9999999, "Later"),  // after now: not counted
  };
  const Week week = MeasureWeek(history, kNow);
  EXPECT_EQ(week.sessions, 2);
  EXPECT_DOUBLE_EQ(week.hoursPlayed, 0.7);
  EXPECT_EQ(week.startLevel, 58);
  EXPECT_EQ(week.endLevel, 59);
  EXPECT_DOUBLE_EQ(week.goldGained, 200);
  EXPECT_EQ(week.zones, 2);
  EXPECT_EQ(week.firstSave, ten);
}

TEST(MeasureWeekTest, NoSavesIsAZeroWeek) {
  const Week week = MeasureWeek({}, kNow);
  EXPECT_EQ(json::Encode(week), json::Encode(Week{}));
}

TEST(MeasureWeekTest, DamagedMoneyAndTimesSaturate) {
  // The LLONG_MIN time falls outside the week. For the two saves kept, LLONG_MAX - LLONG_MIN
  // saturates to LLONG_MAX copper, and their 100 s gap stays in one session.
  const std::vector<session::Point> history = {At(LLONG_MIN, 0), At(kNow - 100, LLONG_MIN), At(kNow, LLONG_MAX)};
  const Week week = MeasureWeek(history, kNow);
  EXPECT_EQ(week.sessions, 1);
  EXPECT_DOUBLE_EQ(week.goldGained, GoldOf(LLONG_MAX));
}

TEST(RateOfTest, Cases) {
  struct Case {
    const char* name;
    Week week;
    Rate want;
  };
  // For three and a half days, 302400 s / 86400 = 3.5 days, so 70 gold is 20 a day, and over 4
  // hours played it is 17.5 an hour.
  const Case cases[] = {
      // Twelve hours since the first save count as one whole day.
      {"half a day", Week{1, 2, 60, 60, 50, 1, kNow - 12 * 3600}, Rate{1, 2, 50, 50, 25}},
      {"three and a half days", Week{3, 4, 60, 60, 70, 2, kNow - 302400}, Rate{3.5, 4, 70, 20, 17.5}},
      {"no saves", Week{}, Rate{}},
      {"no play time", Week{1, 0, 60, 60, 10, 1, kNow - 86400}, Rate{1, 0, 10, 10, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::Encode(rateOf(c.week, kNow)), json::Encode(c.want)) << c.name;
  }
}

}  // namespace
}  // namespace kv::endgame
