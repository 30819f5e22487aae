/*
 * Checks Apply on hand-built events. At builds an Event at a Unix second plus optional
 * milliseconds, and Xp is its experience shorthand. The cases cover carrying experience over
 * levels, the save-second cutoff, rejecting another character's log, and the JSON form of Live,
 * including wrap-around on absurd figures.
 */
#include "chatlog/live.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kv::chatlog {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int64_t kSave = 1'800'000'000;  // the Snapshot's savedAt

// The parameters after kind follow the Event fields, so short calls leave text, rested, kill and
// millis at their defaults.
Event At(int64_t unix_seconds, EventKind kind, int64_t n = 0, std::string text = "", int64_t rested = 0,
         bool kill = false, int millis = 0) {
  Event e;
  e.At = SystemTime(seconds(unix_seconds)) + milliseconds(millis);
  e.Kind = kind;
  e.N = n;
  e.Rested = rested;
  e.Text = std::move(text);
  e.Kill = kill;
  return e;
}

Event Xp(int64_t t, int64_t n, int64_t rested = 0, bool kill = false) {
  return At(t, EventKind::kExperience, n, "", rested, kill);
}

TEST(ApplyTest, ExperienceCarriesOverLevels) {
  struct Case {
    std::string name;
    int level;
    int64_t xp, xp_max, rested;
    std::vector<Event> events;
    int want_level;
    int64_t want_xp, want_max, want_rested, want_gained;
    int want_kills;
  };
  // For "several levels at once", 300 + 2450 = 2750. Levels 1, 2 and 3 need 400, 900 and 1400,
  // leaving 50 into level 4, whose xpMax is 2100. For the rested case, 300 − 100 − 250 would be
  // −50, which is held at 0. At the cap, 209000 + 5000 − 209800 leaves 4200 at level 60.
  const Case cases[] = {
      {"one level up", 10, 7000, 7600, 0, {Xp(kSave + 1, 1000)}, 11, 400, 8800, 0, 1000, 0},
      {"xpMax taken from the table", 10, 7000, 0, 0, {Xp(kSave + 1, 1000)}, 11, 400, 8800, 0, 1000, 0},
      {"negative xpMax taken from the table", 1, 0, -5, 0, {Xp(kSave + 1, 100)}, 1, 100, 400, 0, 100, 0},
      {"several levels at once", 1, 300, 400, 0, {Xp(kSave + 1, 100 + 900 + 1400 + 50)}, 4, 50, 2100, 0,
       2450, 0},
      {"exactly the amount needed", 2, 0, 900, 0, {Xp(kSave + 1, 900)}, 3, 0, 1400, 0, 900, 0},
      {"rested used up, never below 0", 5, 0, 2800, 300,
       {Xp(kSave + 1, 200, 100, true), Xp(kSave + 2, 400, 250, true)}, 5, 600, 2800, 0, 600, 2},
      {"stops at the cap", 59, 209000, 209800, 0, {Xp(kSave + 1, 5000)}, 60, 4200, 0, 0, 5000, 0},
      {"no experience at the cap, kills still count", 60, 0, 0, 0,
       {Xp(kSave + 1, 500, 0, true), Xp(kSave + 2, 500)}, 60, 0, 0, 0, 0, 1},
      {"level event sets level and resets xp", 10, 7000, 7600, 0,
       {At(kSave + 1, EventKind::kLevel, 12), Xp(kSave + 2, 100)}, 12, 100, 10100, 0, 100, 0},
      {"level event at the current level changes nothing", 11, 500, 8800, 0,
       {Xp(kSave + 1, 8800), At(kSave + 2, EventKind::kLevel, 12), At(kSave + 3, EventKind::kLevel, 11)},
       12, 500, 10100, 0, 8800, 0},
      {"unknown level has no table entry", 0, 10, 0, 0, {Xp(kSave + 1, 100)}, 0, 110, 0, 0, 100, 0},
  };
  for (const auto& c : cases) {
    const auto live = Apply(kSave, c.level, c.xp, c.xp_max, c.rested, c.events);
    ASSERT_TRUE(live) << c.name;
    EXPECT_EQ(live->since, kSave) << c.name;
    EXPECT_EQ(live->level, c.want_level) << c.name;
    EXPECT_EQ(live->xp, c.want_xp) << c.name;
    EXPECT_EQ(live->xpMax, c.want_max) << c.name;
    EXPECT_EQ(live->rested, c.want_rested) << c.name;
    EXPECT_EQ(live->xpGained, c.want_gained) << c.name;
    EXPECT_EQ(live->kills, c.want_kills) << c.name;
  }
}

TEST(ApplyTest, OnlyEventsAfterTheSaveSecond) {
  const std::vector<Event> old = {
      Xp(kSave - 100, 50),
      At(kSave, EventKind::kMoney, 10, "", 0, false, 999),  // same second as the save
  };
  // The money event at kSave + 999 ms floors to kSave, so neither set has an event past the save.
  EXPECT_FALSE(Apply(kSave, 10, 0, 0, 0, old));
  EXPECT_FALSE(Apply(kSave, 10, 0, 0, 0, {}));

  std::vector<Event> events = old;
  events.push_back(At(kSave + 1, EventKind::kMoney, 25));
  const auto live = Apply(kSave, 10, 0, 0, 0, events);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->money, 25);
  EXPECT_EQ(live->xpGained, 0);
  EXPECT_EQ(live->lastEvent, kSave + 1);
}

TEST(ApplyTest, AnotherCharactersLogGivesNothing) {
  // A level below the saved one, even after events that applied.
  const std::vector<Event> events = {Xp(kSave + 1, 100), At(kSave + 2, EventKind::kLevel, 9),
                                     Xp(kSave + 3, 100)};
  // The level-9 event rejects the whole fold, even though the experience before it already
  // applied.
  EXPECT_FALSE(Apply(kSave, 10, 0, 0, 0, events));
  // A level below the saved one written before the save does not count.
  const std::vector<Event> older = {At(kSave - 1, EventKind::kLevel, 9), Xp(kSave + 1, 100)};
  EXPECT_TRUE(Apply(kSave, 10, 0, 0, 0, older));
}

TEST(ApplyTest, ListsAndJson) {
  const std::vector<Event> events = {
      At(kSave + 1, EventKind::kQuestAccepted, 0, "A"),
      At(kSave + 2, EventKind::kZone, 0, "Elwynn Forest"),
      At(kSave + 3, EventKind::kQuestCompleted, 0, "A"),
      At(kSave + 4, EventKind::kQuestAccepted, 0, "B <\"x\">"),
      At(kSave + 5, EventKind::kMoney, 12005),
      At(kSave + 6, EventKind::kZone, 0, "Westfall"),
      At(kSave + 7, EventKind::kMoney, 5),
  };
  const auto live = Apply(kSave, 10, 7000, 7600, 0, events);
  ASSERT_TRUE(live);
  EXPECT_EQ(json::Encode(*live),
            R"({"since":1800000000,"lastEvent":1800000007,"level":10,"xp":7000,"xpMax":7600,)"
            R"("rested":0,"xpGained":0,"kills":0,"questsDone":["A"],"accepted":["A","B \u003c\"x\"\u003e"],)"
            R"("money":12010,"zone":"Westfall"})");
  // Empty lists and zone are left out.
  const auto bare = Apply(kSave, 10, 7000, 7600, 0, std::vector<Event>{Xp(kSave + 9, 1)});
  ASSERT_TRUE(bare);
  // Empty questsDone, accepted and zone are left out, while numbers are written even when 0.
  EXPECT_EQ(json::Encode(*bare),
            R"({"since":1800000000,"lastEvent":1800000009,"level":10,"xp":7001,"xpMax":7600,)"
            R"("rested":0,"xpGained":1,"kills":0,"money":0})");
  Live back;
  ASSERT_TRUE(json::Decode(json::Encode(*live), back).ok());
  EXPECT_EQ(back.accepted, live->accepted);
  EXPECT_EQ(back.zone, "Westfall");
}

TEST(ApplyTest, AbsurdFiguresDoNotOverflow) {
  const int64_t huge = INT64_MAX;
  const std::vector<Event> events = {Xp(kSave + 1, huge, huge), Xp(kSave + 2, huge, huge),
                                     At(kSave + 3, EventKind::kMoney, huge),
                                     At(kSave + 4, EventKind::kMoney, huge)};
  // From level 10, the first event carries up to 60 and stops there, so the second adds nothing.
  // Rested 100 minus INT64_MAX clamps to 0, and the money sums wrap.
  const auto live = Apply(kSave, 10, 0, 0, 100, events);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->level, 60);
  EXPECT_EQ(live->rested, 0);
}

}  // namespace
}  // namespace kv::chatlog
