/*
 * Tests Record, XPGained and the JSON form of Point. Add fixes every field but time, level and
 * experience, and Times reduces a history to its timestamps, so one expectation checks both order
 * and trimming. Record takes the history by value, so each table case records over the same base
 * without changing it for the next case.
 */
#include "session/history.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

namespace kv::session {
namespace {

using ::testing::ElementsAre;

// A nonzero base time, because a save at time 0 counts as having no time and Record ignores it.
constexpr int64_t kT0 = 1'800'000'000;
constexpr int64_t kDay = 24 * 60 * 60;

std::vector<Point> Add(std::vector<Point> history, int64_t at, int level = 10, int64_t xp = 0) {
  return Record(std::move(history), at, level, xp, 7600, 100, "Westfall", {});
}

std::vector<int64_t> Times(const std::vector<Point>& history) {
  std::vector<int64_t> times;
  for (const Point& p : history) times.push_back(p.at);
  return times;
}

// The base has two points a minute apart, and each case records xp 999. An ignored save leaves the
// last xp at 200, while a replaced or appended point shows 999.
TEST(RecordTest, AppendsReplacesOrIgnores) {
  std::vector<Point> history = Add({}, kT0, 10, 100);
  history = Add(history, kT0 + 60, 10, 200);
  ASSERT_THAT(Times(history), ElementsAre(kT0, kT0 + 60));

  struct Case {
    const char* name;
    int64_t at;
    int level;
    std::vector<int64_t> want_times;
    int64_t want_last_xp;
  };
  const Case cases[] = {
      {"no save time", 0, 10, {kT0, kT0 + 60}, 200},
      {"no level", kT0 + 120, 0, {kT0, kT0 + 60}, 200},
      {"older than the last point", kT0 + 30, 10, {kT0, kT0 + 60}, 200},
      {"same second replaces the last point", kT0 + 60, 11, {kT0, kT0 + 60}, 999},
      {"newer is appended", kT0 + 61, 11, {kT0, kT0 + 60, kT0 + 61}, 999},
  };
  for (const auto& c : cases) {
    const auto got = Record(history, c.at, c.level, 999, 8800, 5, "Duskwood", {{1, "A", true}});
    EXPECT_EQ(Times(got), c.want_times) << c.name;
    EXPECT_EQ(got.back().xp, c.want_last_xp) << c.name;
  }

  // A replaced point takes every new value.
  const auto replaced = Record(history, kT0 + 60, 11, 5, 8800, 7, "Duskwood", {{1, "A", true}});
  // Comparing the whole Point shows that replacing a point also overwrites level, xpMax, money,
  // zone and quests, not only the experience.
  EXPECT_EQ(replaced.back(), (Point{kT0 + 60, 11, 5, 8800, 7, "Duskwood", {{1, "A", true}}}));
}

TEST(RecordTest, TrimsToFourteenDaysAndThreeHundredPoints) {
  std::vector<Point> history = Add({}, kT0);
  history = Add(history, kT0 + kDay);
  // Exactly 14 days after the oldest point keeps it.
  history = Add(history, kT0 + 14 * kDay);
  EXPECT_THAT(Times(history), ElementsAre(kT0, kT0 + kDay, kT0 + 14 * kDay));
  // 15 days after it drops it, but not the point one day later.
  history = Add(history, kT0 + 15 * kDay);
  // At day 15 the oldest point is 15 days back, so it goes. The day-1 point is exactly 14 days
  // back, so it stays.
  EXPECT_THAT(Times(history), ElementsAre(kT0 + kDay, kT0 + 14 * kDay, kT0 + 15 * kDay));
  // A long break leaves only the new point.
  history = Add(history, kT0 + 100 * kDay);
  EXPECT_THAT(Times(history), ElementsAre(kT0 + 100 * kDay));

  std::vector<Point> many;
  // The points are one second apart, well inside 14 days, so only the 300-point cap can trim them.
  for (int i = 0; i < 300; ++i) many = Add(std::move(many), kT0 + i);
  ASSERT_EQ(many.size(), 300u);
  EXPECT_EQ(many.front().at, kT0);
  // The 301st point pushes out exactly one point, the oldest, which leaves kT0+1 through kT0+300.
  many = Add(std::move(many), kT0 + 300);
  ASSERT_EQ(many.size(), 300u);
  EXPECT_EQ(many.front().at, kT0 + 1);
  EXPECT_EQ(many.back().at, kT0 + 300);
}

TEST(RecordTest, TakesTheSnapshotsValues) {
  contract::Snapshot snapshot;
  snapshot.savedAt = kT0;
  snapshot.character.level = 23;
  snapshot.character.xp = 1234;
  snapshot.character.xpMax = 29400;
  snapshot.character.money = 153042;
  snapshot.location.zone = "Stranglethorn Vale";
  snapshot.quests.push_back({.id = 7, .title = "Raptor Mastery", .complete = true});
  snapshot.quests.push_back({.id = 9, .title = "Tiger Mastery"});
  const auto history = Record({}, snapshot);
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0], (Point{kT0, 23, 1234, 29400, 153042, "Stranglethorn Vale",
                               {{7, "Raptor Mastery", true}, {9, "Tiger Mastery", false}}}));
}

// A level-up from 7000 of 7600 to 400 gives 600 + 400 = 1000. When xp is already past xpMax, only
// the new 400 counts. Going from min to max would overflow a plain subtraction, so the result
// stops at the int64 maximum.
TEST(XPGainedTest, AcrossLevelsAndFalls) {
  struct Case {
    const char* name;
    Point from, to;
    int64_t want;
  };
  const Case cases[] = {
      {"unchanged", {.level = 10, .xp = 500, .xpMax = 7600}, {.level = 10, .xp = 500}, 0},
      {"rose within the level", {.level = 10, .xp = 500, .xpMax = 7600}, {.level = 10, .xp = 900}, 400},
      {"fell within the level", {.level = 10, .xp = 900, .xpMax = 7600}, {.level = 10, .xp = 500}, 0},
      {"level-up", {.level = 10, .xp = 7000, .xpMax = 7600}, {.level = 11, .xp = 400}, 1000},
      {"level-up with xp beyond the need", {.level = 10, .xp = 8000, .xpMax = 7600},
       {.level = 11, .xp = 400}, 400},
      {"level fell", {.level = 11, .xp = 100, .xpMax = 8800}, {.level = 10, .xp = 7000}, 0},
      {"absurd figures stop at the end of the range",
       {.level = 10, .xp = std::numeric_limits<int64_t>::min(), .xpMax = 7600},
       {.level = 10, .xp = std::numeric_limits<int64_t>::max()}, std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) EXPECT_EQ(XPGained(c.from, c.to), c.want) << c.name;
}

// Money 0 is still written, but an empty zone and empty quests are left out, and "complete"
// appears only when true. The encoded text decodes back to the same Point, and a string where a
// number belongs makes Decode fail.
TEST(PointJsonTest, KeysInOrderEmptyOnesLeftOut) {
  const Point bare{kT0, 5, 10, 2800, 0, "", {}};
  EXPECT_EQ(json::Encode(bare), R"({"at":1800000000,"level":5,"xp":10,"xpMax":2800,"money":0})");
  const Point full{kT0, 5, 10, 2800, 42, "Elwynn Forest", {{1, "A", false}, {2, "B", true}}};
  const std::string text = json::Encode(full);
  EXPECT_EQ(text,
            R"({"at":1800000000,"level":5,"xp":10,"xpMax":2800,"money":42,"zone":"Elwynn Forest",)"
            R"("quests":[{"id":1,"title":"A"},{"id":2,"title":"B","complete":true}]})");
  std::vector<Point> decoded;
  ASSERT_TRUE(json::Decode(fmt::format("[{}]", text), decoded).ok());
  EXPECT_THAT(decoded, ElementsAre(full));
  EXPECT_FALSE(json::Decode(R"([{"at":"soon"}])", decoded).ok());
}

}  // namespace
}  // namespace kv::session
