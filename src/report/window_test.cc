#include "report/window.h"

#include <gtest/gtest.h>

#include "chatlog/xp_table.h"
#include "report/testutil.h"

namespace kv::report {
namespace {

using testing::AddonRow;
using testing::Leaks;
using testing::SavesRow;

TEST(TypicalPaceTest, AboutAHundredNinetyTwoHoursToTheCap) {
  EXPECT_DOUBLE_EQ(TypicalXPPerHour(1), 85 * 50);
  EXPECT_DOUBLE_EQ(TypicalXPPerHour(10), 8075);
  EXPECT_DOUBLE_EQ(TypicalXPPerHour(59), 85 * 340);
  EXPECT_EQ(TypicalXPPerHour(0), 0);
  EXPECT_EQ(TypicalXPPerHour(60), 0);
  double hours = 0;
  for (int level = 1; level < chatlog::kMaxLevel; ++level) {
    hours += static_cast<double>(chatlog::XPForLevel(level)) / TypicalXPPerHour(level);
  }
  EXPECT_NEAR(hours, 192.24, 0.01);
}

TEST(WindowTest, SumsTheRowsInRange) {
  const std::vector<Row> rows = {
      AddonRow("2026-04-06", 10, 60, 7600, {.deaths = 2, .dead = 3.04, .taxi = 1.01, .run = 2, .low_zone = 4,
                                            .dungeon = 30}),
      SavesRow("2026-04-07", 11, 30.25, 4400),
      AddonRow("2026-04-12", 60, 20, 999999, {.deaths = 1, .dead = 1}),
      // Outside the range on both sides.
      AddonRow("2026-04-05", 9, 500, 6500, {.deaths = 9}),
      AddonRow("2026-04-13", 12, 500, 10100),
  };
  const Window w = window(rows, "2026-04-06", "2026-04-12");
  EXPECT_EQ(w.from, "2026-04-06");
  EXPECT_EQ(w.to, "2026-04-12");
  EXPECT_DOUBLE_EQ(w.minutes, 110.3);  // 110.25 rounds up
  EXPECT_EQ(w.xp, 7600 + 4400 + 999999);
  EXPECT_DOUBLE_EQ(w.levels, 1.5);  // level 60 gains no levels
  EXPECT_EQ(w.startLevel, 10);
  EXPECT_EQ(w.endLevel, 60);
  // 7600 / 8075 + 4400 / 8500 hours = 1.4588
  EXPECT_DOUBLE_EQ(w.typicalHours, 1.46);
  // Speed from the figures before rounding: 1.4588 / (110.25 / 60).
  EXPECT_DOUBLE_EQ(w.speed, 0.79);
  EXPECT_EQ(w.deaths, 3);
  EXPECT_DOUBLE_EQ(w.deadMinutes, 4);
  EXPECT_DOUBLE_EQ(w.taxiMinutes, 1);
  EXPECT_DOUBLE_EQ(w.runMinutes, 2);
  EXPECT_DOUBLE_EQ(w.detourMinutes, 4);
  EXPECT_DOUBLE_EQ(w.dungeonMinutes, 30);
  // Summed before rounding: 4.04 + 1.01 + 2 + 4 = 11.05.
  EXPECT_DOUBLE_EQ(w.lostMinutes, 11.1);
  EXPECT_TRUE(w.measured);
}

TEST(WindowTest, EmptyAndUnmeasuredRanges) {
  const std::vector<Row> rows = {SavesRow("2026-04-07", 10, 45, 8075)};
  Window w = window(rows, "2026-04-07", "2026-04-07");
  EXPECT_FALSE(w.measured);
  EXPECT_DOUBLE_EQ(w.typicalHours, 1);
  EXPECT_DOUBLE_EQ(w.speed, 1.33);
  EXPECT_EQ(json::Encode(w),
            R"({"from":"2026-04-07","to":"2026-04-07","minutes":45,"xp":8075,"levels":1.06,)"
            R"("startLevel":10,"endLevel":10,"typicalHours":1,"speed":1.33,"deaths":0,)"
            R"("deadMinutes":0,"taxiMinutes":0,"runMinutes":0,"detourMinutes":0,)"
            R"("dungeonMinutes":0,"lostMinutes":0,"measured":false})");

  w = window(rows, "2026-04-08", "2026-04-14");
  EXPECT_EQ(w.speed, 0);
  EXPECT_EQ(w.xp, 0);
  EXPECT_EQ(json::Encode(w),
            R"({"from":"2026-04-08","to":"2026-04-14","minutes":0,"xp":0,"levels":0,)"
            R"("typicalHours":0,"speed":0,"deaths":0,"deadMinutes":0,"taxiMinutes":0,)"
            R"("runMinutes":0,"detourMinutes":0,"dungeonMinutes":0,"lostMinutes":0,"measured":false})");

  // Experience without time played has no speed.
  EXPECT_EQ(window(std::vector<Row>{AddonRow("2026-04-07", 10, 0, 500)}, "2026-04-07", "2026-04-07").speed,
            0);
}

TEST(WindowTest, RoundsHalfAwayFromZero) {
  struct Case {
    double minutes;
    double want;
  };
  const Case cases[] = {{29.96, 30}, {29.94, 29.9}, {0.25, 0.3}, {0.05, 0.1}, {-0.25, -0.3}, {12.0, 12}};
  for (const auto& c : cases) {
    const std::vector<Row> rows = {AddonRow("2026-04-07", 10, c.minutes, 0)};
    EXPECT_DOUBLE_EQ(window(rows, "2026-04-07", "2026-04-07").minutes, c.want) << c.minutes;
  }
}

TEST(LevelRowsTest, ShareAndProjectedHours) {
  struct Want {
    int level;
    double minutes;
    int64_t xp;
    double share, hours, typical;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<Want> want;
  };
  const Case cases[] = {
      {"a small part of the level has no projection", {AddonRow("2026-04-07", 10, 30, 800)},
       {{10, 30, 800, 0.11, 0, 0.94}}},
      {"a quarter of the level in half an hour", {AddonRow("2026-04-07", 10, 30, 2000)},
       {{10, 30, 2000, 0.26, 1.9, 0.94}}},
      {"fewer than 10 minutes has no projection", {AddonRow("2026-04-07", 10, 9.96, 2000)},
       {{10, 10, 2000, 0.26, 0, 0.94}}},
      {"rows of one level are summed, levels sorted",
       {SavesRow("2026-04-08", 12, 20, 5050), AddonRow("2026-04-07", 11, 10.04, 1000),
        AddonRow("2026-04-09", 12, 40, 5050)},
       {{11, 10, 1000, 0.11, 0, 1.04}, {12, 60, 10100, 1, 1, 1.13}}},
      {"the cap has no requirement", {AddonRow("2026-04-07", 60, 60, 5000)}, {{60, 60, 5000, 0, 0, 0}}},
      {"no experience", {AddonRow("2026-04-07", 20, 60, 0)}, {{20, 60, 0, 0, 0, 1.88}}},
      {"level 0 and out of range are left out",
       {AddonRow("2026-04-07", 0, 60, 500), AddonRow("2026-04-20", 5, 60, 500)}, {}},
  };
  for (const auto& c : cases) {
    const std::vector<LevelRow> got = levelRows(c.rows, "2026-04-06", "2026-04-12");
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].level, c.want[i].level) << c.name;
      EXPECT_DOUBLE_EQ(got[i].minutes, c.want[i].minutes) << c.name;
      EXPECT_EQ(got[i].xp, c.want[i].xp) << c.name;
      EXPECT_DOUBLE_EQ(got[i].share, c.want[i].share) << c.name;
      EXPECT_DOUBLE_EQ(got[i].hours, c.want[i].hours) << c.name;
      EXPECT_DOUBLE_EQ(got[i].typical, c.want[i].typical) << c.name;
    }
  }
  const std::vector<Row> rows = {AddonRow("2026-04-07", 10, 30, 800)};
  EXPECT_EQ(json::Encode(levelRows(rows, "2026-04-07", "2026-04-07")),
            R"([{"level":10,"minutes":30,"xp":800,"share":0.11,"typical":0.94}])");
}

}  // namespace
}  // namespace kv::report
