/*
 * Tests of FromHistory and merge. Save pairs are turned into rows under UTC, so the results do not
 * depend on the machine's zone, and one test checks the local zone through ScopedTimeZone. The
 * merge cases check row order, the addon flag and the source label.
 */
#include "report/rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "report/testutil.h"

namespace kv::report {
namespace {

using testing::DayRow;

constexpr int64_t kMidnightUtc = 1'775'952'000;  // 2026-04-12 00:00 UTC, a Sunday

session::Point At(int64_t at, int level, int64_t xp, int64_t xp_max = 0) {
  return session::Point{.at = at, .level = level, .xp = xp, .xpMax = xp_max};
}

struct Want {
  std::string day;
  int level;
  double minutes;
  int64_t xp;
};

// Compares field by field. deaths must stay zero because FromHistory fills only day, level,
// minutes and xp. A failed size ASSERT ends only this call.
void ExpectRows(const std::vector<contract::WeekDay>& got, const std::vector<Want>& want,
                const std::string& name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].day, want[i].day) << name << " row " << i;
    EXPECT_EQ(got[i].level, want[i].level) << name << " row " << i;
    EXPECT_DOUBLE_EQ(got[i].minutes, want[i].minutes) << name << " row " << i;
    EXPECT_EQ(got[i].xp, want[i].xp) << name << " row " << i;
    EXPECT_EQ(got[i].deaths, 0) << name;
  }
}

TEST(FromHistoryTest, PairsOfSavesBecomeDayRows) {
  const int64_t t = kMidnightUtc + 10 * 3600;
  struct Case {
    const char* name;
    std::vector<session::Point> history;
    std::vector<Want> want;
  };
  // 2700 seconds is exactly the 45-minute limit and counts, while 2760 does not. At the level-up,
  // the 600 left of 7600 plus 400 into the next level gives 1000 at level 10. Across midnight, 20
  // minutes and 100 experience join a later 10 minutes and 200 on the same day, and the long gap
  // between them adds nothing. The pair from the level-11 save to the level-12 save adds 10
  // minutes and no experience to level 11.
  const Case cases[] = {
      {"saves 20 minutes apart", {At(t, 10, 0), At(t + 1200, 10, 500), At(t + 2400, 10, 900)},
       {{"2026-04-12", 10, 40, 900}}},
      {"exactly 45 minutes counts", {At(t, 10, 0), At(t + 2700, 10, 500)}, {{"2026-04-12", 10, 45, 500}}},
      {"46 minutes apart is a break", {At(t, 10, 0), At(t + 2760, 10, 500)}, {}},
      {"a single save", {At(t, 10, 0)}, {}},
      {"level-up: the earlier save's level, the rule of the session summary",
       {At(t, 10, 7000, 7600), At(t + 600, 11, 400, 8800), At(t + 1200, 11, 900, 8800)},
       {{"2026-04-12", 10, 10, 1000}, {"2026-04-12", 11, 10, 500}}},
      {"experience that fell counts 0", {At(t, 10, 900), At(t + 600, 10, 100)}, {{"2026-04-12", 10, 10, 0}}},
      {"fractions of a minute", {At(t, 10, 0), At(t + 90, 10, 0)}, {{"2026-04-12", 10, 1.5, 0}}},
      {"a pair across midnight goes to the later day",
       {At(kMidnightUtc - 600, 10, 0), At(kMidnightUtc + 600, 10, 100), At(t, 10, 100),
        At(t + 600, 10, 300)},
       {{"2026-04-12", 10, 30, 300}}},
      {"rows in the order first met",
       {At(t - 86400, 12, 0), At(t - 86400 + 600, 12, 100), At(t, 11, 0), At(t + 600, 11, 50),
        At(t + 1200, 12, 0), At(t + 1800, 12, 60)},
       {{"2026-04-11", 12, 10, 100}, {"2026-04-12", 11, 20, 50}, {"2026-04-12", 12, 10, 60}}},
  };
  for (const auto& c : cases) ExpectRows(FromHistory(c.history, Zone::kUtc), c.want, c.name);
}

TEST(FromHistoryTest, DaysInTheGivenZone) {
  // 23:30 and 23:50 UTC on Saturday is already Sunday in Berlin.
  const std::vector<session::Point> history = {At(kMidnightUtc - 1800, 10, 0),
                                               At(kMidnightUtc - 600, 10, 10)};
  const testing::ScopedTimeZone berlin("Europe/Berlin");
  ExpectRows(FromHistory(history, Zone::kLocal), {{"2026-04-12", 10, 20, 10}}, "local");
  ExpectRows(FromHistory(history, Zone::kUtc), {{"2026-04-11", 10, 20, 10}}, "utc");
}

// merge puts the addon rows first in their own order, then the surviving history rows in theirs.
// In the Tuesday case the Wednesday history row is dropped. In "history only of the addon's days"
// nothing survives, so the source stays "addon".
TEST(MergeTest, AddonRowsWinOverTheHistorysDays) {
  struct Case {
    const char* name;
    std::vector<contract::WeekDay> addon, history;
    std::string want_source;
    std::vector<std::pair<std::string, bool>> want;  // day and whether from the addon
  };
  const Case cases[] = {
      {"only history", {}, {DayRow("2026-04-10", 5, 10, 1), DayRow("2026-04-11", 5, 10, 1)}, "saves",
       {{"2026-04-10", false}, {"2026-04-11", false}}},
      {"nothing at all", {}, {}, "saves", {}},
      {"addon from Tuesday; history of Sunday, Monday and Wednesday",
       {DayRow("2026-04-08", 5, 10, 1), DayRow("2026-04-07", 5, 10, 1)},
       {DayRow("2026-04-05", 5, 10, 1), DayRow("2026-04-06", 5, 10, 1), DayRow("2026-04-08", 5, 10, 1)},
       "mixed",
       {{"2026-04-08", true}, {"2026-04-07", true}, {"2026-04-05", false}, {"2026-04-06", false}}},
      {"history only of the addon's days", {DayRow("2026-04-07", 5, 10, 1)},
       {DayRow("2026-04-07", 5, 10, 1), DayRow("2026-04-09", 5, 10, 1)}, "addon", {{"2026-04-07", true}}},
      {"only the addon", {DayRow("2026-04-07", 5, 10, 1)}, {}, "addon", {{"2026-04-07", true}}},
  };
  for (const auto& c : cases) {
    const Merged merged = merge(c.addon, c.history);
    EXPECT_EQ(merged.source, c.want_source) << c.name;
    std::vector<std::pair<std::string, bool>> got;
    for (const Row& row : merged.rows) got.emplace_back(row.day, row.addon);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

}  // namespace
}  // namespace kv::report
