/*
 * Tests the calendar helpers with the local zone set to Europe/Berlin, so local dates follow its
 * offsets: UTC+1 in winter and UTC+2 in summer.
 */
#include "report/calendar.h"

#include <gtest/gtest.h>

#include <limits>

#include "report/testutil.h"

namespace kv::report {
namespace {

using namespace std::chrono;

class CalendarTest : public ::testing::Test {
 private:
  // Every test in this fixture runs with this zone as the local one.
  testing::ScopedTimeZone zone_{"Europe/Berlin"};
};

// Unix seconds for a UTC wall time; for example, Utc(1970, 1, 1, 1) is 3600.
int64_t Utc(int y, unsigned m, unsigned d, int hour, int minute = 0) {
  return (sys_days(year(y) / month(m) / day(d)) + hours(hour) + minutes(minute)).time_since_epoch() /
         seconds(1);
}

TEST_F(CalendarTest, DateInTheGivenZone) {
  struct Case {
    const char* name;
    int64_t at;
    Zone zone;
    const char* want;
  };
  // 21:59 UTC on 11 April is 23:59 in Berlin summer time, and 22:00 UTC is midnight on the 12th.
  // In winter, 23:00 UTC on 31 January is midnight on 1 February. The largest int64 falls back to
  // 1970-01-01.
  const Case cases[] = {
      {"before local midnight (UTC+2 in summer)", Utc(2026, 4, 11, 21, 59), Zone::kLocal, "2026-04-11"},
      {"after local midnight", Utc(2026, 4, 11, 22, 0), Zone::kLocal, "2026-04-12"},
      {"the same instant in UTC", Utc(2026, 4, 11, 22, 0), Zone::kUtc, "2026-04-11"},
      {"winter offset is one hour", Utc(2026, 1, 31, 23, 0), Zone::kLocal, "2026-02-01"},
      {"the epoch", 0, Zone::kUtc, "1970-01-01"},
      {"a year no calendar holds", std::numeric_limits<int64_t>::max(), Zone::kUtc, "1970-01-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(DayText(DateOf(c.at, c.zone)), c.want) << c.name;
  // 999 ms past local midnight floors to that same second, which is still the 12th.
  EXPECT_EQ(DayText(DateOf(SystemTime(seconds(Utc(2026, 4, 11, 22, 0))) + milliseconds(999), Zone::kLocal)),
            "2026-04-12");
}

TEST_F(CalendarTest, AddDaysFollowsTheCalendar) {
  struct Case {
    year_month_day from;
    int days;
    const char* want;
  };
  // The cases cross a month end, a leap day, a year end in each direction, and the day the clocks
  // go forward. Counting whole days leaves that last one unaffected.
  const Case cases[] = {
      {year(2026) / 4 / 12, -6, "2026-04-06"},
      {year(2026) / 3 / 2, -2, "2026-02-28"},
      {year(2024) / 3 / 1, -1, "2024-02-29"},
      {year(2026) / 1 / 3, -13, "2025-12-21"},
      {year(2026) / 3 / 29, 1, "2026-03-30"},  // the day clocks go forward
      {year(2026) / 12 / 31, 1, "2027-01-01"},
      {year(2026) / 4 / 12, 0, "2026-04-12"},
  };
  // Each case is labelled by its expected text.
  for (const auto& c : cases) EXPECT_EQ(DayText(AddDays(c.from, c.days)), c.want) << c.want;
}

}  // namespace
}  // namespace kv::report
