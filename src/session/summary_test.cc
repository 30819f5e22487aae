/*
 * Tests Current and Summary::Enough. Of passes a history with a Snapshot that repeats its last
 * point, so the recording step inside Current replaces that point with itself and the session
 * comes from the history alone. Each table varies one thing per case, such as the gaps between
 * saves, level and experience, or the addon's session figures. Other tests set Snapshot fields
 * directly to cover newer, same-second, older and live Snapshots.
 */
#include "session/summary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kv::session {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int64_t kTen = 1'800'000'000;  // "10:00"
constexpr int64_t kMinute = 60;

// xpMax is always 7600 here, so a level-up from a Save counts what was left of 7600.
Point Save(int64_t at, int level = 10, int64_t xp = 0, int64_t money = 0, std::string zone = "",
           std::vector<QuestRef> quests = {}) {
  return Point{at, level, xp, 7600, money, std::move(zone), std::move(quests)};
}

// A Snapshot that repeats the save `p`, so that recording it over a history
// ending in `p` changes nothing.
contract::Snapshot SameAs(const Point& p) {
  contract::Snapshot s;
  s.savedAt = p.at;
  s.character.level = p.level;
  s.character.xp = p.xp;
  s.character.xpMax = p.xpMax;
  s.character.money = p.money;
  s.location.zone = p.zone;
  for (const QuestRef& q : p.quests) {
    s.quests.push_back({.id = q.id, .title = q.title, .complete = q.complete});
  }
  return s;
}

// The history must not be empty, because back() is read before Current is called.
Summary Of(const std::vector<Point>& history) { return Current(history, SameAs(history.back())); }

TEST(CurrentTest, SessionBoundaryIsAGapOfMoreThan45Minutes) {
  struct Case {
    const char* name;
    std::vector<int64_t> minutes_after_ten;
    int64_t want_start_minute;
    double want_minutes;
    int want_saves;
  };
  // With gaps of 30 and exactly 45 minutes, all three saves stay and the session spans 75 minutes.
  // After a 70-minute gap only the last save remains, so minutes is 0.
  const Case cases[] = {
      {"a 70-minute gap starts a new session", {0, 20, 90}, 90, 0, 1},
      {"gaps of 30 and exactly 45 minutes", {0, 30, 75}, 0, 75, 3},
      {"a single save", {0}, 0, 0, 1},
  };
  for (const auto& c : cases) {
    std::vector<Point> history;
    for (int64_t m : c.minutes_after_ten) history.push_back(Save(kTen + m * kMinute));
    const Summary s = Of(history);
    EXPECT_EQ(s.start, kTen + c.want_start_minute * kMinute) << c.name;
    EXPECT_EQ(s.end, history.back().at) << c.name;
    EXPECT_DOUBLE_EQ(s.minutes, c.want_minutes) << c.name;
    EXPECT_EQ(s.saves, c.want_saves) << c.name;
    EXPECT_EQ(s.source, "saves") << c.name;
  }
  // One second more than 45 minutes is a break.
  const std::vector<Point> split = {Save(kTen), Save(kTen + 2701), Save(kTen + 2701 + 600)};
  const Summary s = Of(split);
  EXPECT_EQ(s.start, kTen + 2701);
  EXPECT_DOUBLE_EQ(s.minutes, 10);
  EXPECT_EQ(s.saves, 2);
}

TEST(CurrentTest, ExperienceAcrossLevelUps) {
  struct Case {
    const char* name;
    std::vector<Point> history;
    int64_t want_xp;
    int want_start_level, want_end_level;
  };
  // In the summed case, 1000 comes within level 10, then 5600 left of 7600 plus 100 into level 11,
  // then 500 more. In the last case, the two-hour gap drops the level-9 point.
  const Case cases[] = {
      {"level-up counts the rest of the old level",
       {{kTen, 10, 7000, 7600}, {kTen + 600, 11, 400, 8800}}, 1000, 10, 11},
      {"experience that fell counts 0 for that pair",
       {{kTen, 10, 3000, 7600}, {kTen + 600, 10, 2000, 7600}, {kTen + 1200, 10, 2500, 7600}}, 500, 10, 10},
      {"level that fell counts 0",
       {{kTen, 11, 100, 8800}, {kTen + 600, 10, 7000, 7600}}, 0, 11, 10},
      {"sum over every pair",
       {{kTen, 10, 1000, 7600}, {kTen + 600, 10, 2000, 7600}, {kTen + 1200, 11, 100, 8800},
        {kTen + 1800, 11, 600, 8800}}, 1000 + 5600 + 100 + 500, 10, 11},
      {"pairs before the session do not count",
       {{kTen - 7200, 9, 0, 6500}, {kTen, 10, 1000, 7600}, {kTen + 600, 10, 1500, 7600}}, 500, 10, 10},
  };
  for (const auto& c : cases) {
    const Summary s = Of(c.history);
    EXPECT_EQ(s.xpGained, c.want_xp) << c.name;
    EXPECT_EQ(s.startLevel, c.want_start_level) << c.name;
    EXPECT_EQ(s.endLevel, c.want_end_level) << c.name;
  }
}

TEST(CurrentTest, RatesMoneyAndZones) {
  const std::vector<Point> history = {
      {kTen, 10, 0, 7600, 5000, "Elwynn Forest"},
      {kTen + 600, 10, 1000, 7600, 4000, "Elwynn Forest"},
      {kTen + 1200, 10, 1500, 7600, 4500, ""},
      {kTen + 1800, 10, 2000, 7600, 3000, "Westfall"},
      {kTen + 2400, 10, 2000, 7600, 3000, "Elwynn Forest"},
  };
  // Money falls from 5000 to 3000, so moneyGained is -2000 even though it rose in between. 2000 xp
  // over 40 minutes is 3000 per hour, and with no kills in the Snapshot both kill figures stay 0.
  contract::Snapshot snapshot = SameAs(history.back());
  snapshot.plan.xpPerHour = 4200;
  const Summary s = Current(history, snapshot);
  EXPECT_DOUBLE_EQ(s.minutes, 40);
  EXPECT_EQ(s.xpGained, 2000);
  EXPECT_DOUBLE_EQ(s.xpPerHour, 3000);
  EXPECT_EQ(s.planXPPerHour, 4200);
  EXPECT_EQ(s.moneyGained, -2000);
  EXPECT_THAT(s.zones, ElementsAre("Elwynn Forest", "Westfall", "Elwynn Forest"));
  EXPECT_EQ(s.kills, 0);
  EXPECT_EQ(s.killXP, 0);
}

TEST(CurrentTest, QuestsTurnedInOrLeft) {
  const std::vector<Point> history = {
      {kTen, 10, 0, 7600, 0, "", {{1, "Zebra Hunt", true}, {2, "Wolves", false}, {3, "", true},
                                  {4, "Apples", false}, {5, "Kobolds", true}}},
      // Kobolds turned in, Wolves and Apples dropped, the untitled one ignored.
      {kTen + 600, 10, 0, 7600, 0, "", {{1, "Zebra Hunt", true}, {6, "Wolves", false}}},
      // Zebra Hunt turned in; a second quest titled Wolves dropped again.
      {kTen + 1200, 10, 0, 7600, 0, "", {{7, "Bears", true}}},
  };
  const Summary s = Of(history);
  // Kobolds is found in the first pair and Zebra Hunt in the second, so that order is kept. Wolves
  // drops twice under ids 2 and 6 but is listed once, and the dropped titles come out sorted.
  EXPECT_THAT(s.questsTurnedIn, ElementsAre("Kobolds", "Zebra Hunt"));
  EXPECT_THAT(s.questsLeftLog, ElementsAre("Apples", "Wolves"));

  // Quests turned in since the save, from the chat log, follow once each.
  contract::Snapshot live = SameAs(history.back());
  live.sinceSave = contract::SinceSave{
      .savedLevel = 10, .questsTurnedIn = {"Zebra Hunt", "Bears", "Murlocs", "Bears"}};
  // Zebra Hunt is already listed and Bears repeats, so only Bears and Murlocs are added, in the
  // chat log's order.
  EXPECT_THAT(Current(history, live).questsTurnedIn,
              ElementsAre("Kobolds", "Zebra Hunt", "Bears", "Murlocs"));

  // A quest that was already gone before the session began does not count.
  const std::vector<Point> earlier = {
      {kTen - 7200, 10, 0, 7600, 0, "", {{1, "Old", true}}},
      {kTen - 6600, 10, 0, 7600, 0, "", {}},
      {kTen, 10, 0, 7600, 0, "", {}},
  };
  // The pair in which Old disappears lies two hours before the session, so nothing in it counts.
  EXPECT_THAT(Of(earlier).questsTurnedIn, IsEmpty());
}

TEST(CurrentTest, RecordsTheSnapshotIntoACopy) {
  const std::vector<Point> history = {{kTen, 10, 1000, 7600, 100, "Elwynn Forest"}};

  // A save the engine has not recorded yet joins the session.
  contract::Snapshot newer = SameAs({kTen + 900, 10, 3000, 7600, 100, "Westfall"});
  Summary s = Current(history, newer);
  EXPECT_EQ(s.saves, 2);
  EXPECT_EQ(s.xpGained, 2000);
  EXPECT_THAT(s.zones, ElementsAre("Elwynn Forest", "Westfall"));
  // Current records into a copy: the summary sees two saves, but the caller's history still has
  // one.
  EXPECT_EQ(history.size(), 1u);

  // The live overlay refreshes the last point of the same second.
  contract::Snapshot live = SameAs({kTen + 900, 11, 200, 8800, 100, "Duskwood"});
  const std::vector<Point> recorded = {history[0], {kTen + 900, 10, 3000, 7600, 100, "Westfall"}};
  // The live Snapshot falls in the same second as the last point and replaces it. Level 11 at 200
  // xp after level 10 at 3000 gives 6600 left of 7600 plus 200.
  s = Current(recorded, live);
  EXPECT_EQ(s.saves, 2);
  EXPECT_EQ(s.endLevel, 11);
  EXPECT_EQ(s.xpGained, 6600 + 200);
  EXPECT_THAT(s.zones, ElementsAre("Elwynn Forest", "Duskwood"));

  // An older Snapshot leaves the history as it is.
  contract::Snapshot older = SameAs({kTen - 60, 9, 0, 6500, 0, "Nowhere"});
  s = Current(history, older);
  EXPECT_EQ(s.saves, 1);
  EXPECT_EQ(s.end, kTen);
  EXPECT_EQ(s.endLevel, 10);

  // Nothing at all: the empty summary.
  s = Current({}, contract::Snapshot{});
  // With no points at all, the default Summary is returned, and fields marked kOmitEmpty are
  // absent from its JSON.
  EXPECT_EQ(json::Encode(s),
            R"({"start":0,"end":0,"minutes":0,"startLevel":0,"endLevel":0,"xpGained":0,)"
            R"("xpPerHour":0,"moneyGained":0,"saves":0,"source":""})");
}

TEST(CurrentTest, AddonSessionNumbersWin) {
  const std::vector<Point> history = {
      {kTen, 10, 1000, 7600, 5000},
      {kTen + 600, 10, 2000, 7600, 9000},
  };
  const int64_t last = kTen + 600;
  struct Case {
    const char* name;
    contract::Session session;
    int64_t last_money;
    std::string want_source;
    int64_t want_start;
    double want_minutes;
    int64_t want_xp;
    int want_start_level;
    int64_t want_money;
    double want_rate;
  };
  // In the first case, 42.5 minutes is 2550 seconds before the last save, 8500 xp gives 12000 per
  // hour, and money is 9000 - 1000. With 0 minutes the addon is ignored: 1000 xp over 10 minutes
  // gives 6000.
  const Case cases[] = {
      {"addon session of 42.5 minutes", {42.5, 8500, 8, 1000}, 9000, "addon", last - 2550, 42.5, 8500, 8,
       8000, 12000},
      {"no start level or money keeps the history's", {30, 600, 0, 0}, 9000, "addon", last - 1800, 30, 600,
       10, 4000, 1200},
      {"money now 0 goes by the addon's start money, even 0", {30, 600, 0, 0}, 0, "addon", last - 1800, 30,
       600, 10, 0, 1200},
      {"money spent down to 0", {30, 600, 0, 7000}, 0, "addon", last - 1800, 30, 600, 10, -7000, 1200},
      {"fraction of a second is cut", {0.01, 0, 0, 0}, 9000, "addon", last, 0.01, 0, 10, 4000, 0},
      {"rate rounds half away from zero", {120, 1, 0, 0}, 9000, "addon", last - 7200, 120, 1, 10, 4000, 1},
      {"no minutes: the history's numbers", {0, 8500, 8, 1000}, 9000, "saves", kTen, 10, 1000, 10, 4000,
       6000},
  };
  for (const auto& c : cases) {
    std::vector<Point> h = history;
    // Only the last point's money varies. The first save keeps 5000, so the history's own change
    // is 4000 when the last is 9000.
    h.back().money = c.last_money;
    contract::Snapshot snapshot = SameAs(h.back());
    snapshot.session = c.session;
    const Summary s = Current(h, snapshot);
    EXPECT_EQ(s.source, c.want_source) << c.name;
    EXPECT_EQ(s.start, c.want_start) << c.name;
    EXPECT_EQ(s.end, last) << c.name;
    EXPECT_DOUBLE_EQ(s.minutes, c.want_minutes) << c.name;
    EXPECT_EQ(s.xpGained, c.want_xp) << c.name;
    EXPECT_EQ(s.startLevel, c.want_start_level) << c.name;
    EXPECT_EQ(s.endLevel, 10) << c.name;
    EXPECT_EQ(s.moneyGained, c.want_money) << c.name;
    EXPECT_DOUBLE_EQ(s.xpPerHour, c.want_rate) << c.name;
    EXPECT_EQ(s.saves, 2) << c.name;
  }
}

TEST(CurrentTest, KillSessionAndJson) {
  const std::vector<Point> history = {{kTen, 10, 0, 7600, 0, "Elwynn Forest"},
                                      {kTen + 1200, 10, 700, 7600, 35, "Elwynn Forest",
                                       {{5, "Kobolds", true}}}};
  contract::Snapshot snapshot = SameAs(history.back());
  snapshot.kills = contract::Kills{.session = contract::KillSession{.kills = 14, .killXP = 700}};
  snapshot.plan.xpPerHour = 2500;
  // Kill figures come from the Snapshot's kill session even though the source is "saves". 700 xp
  // over 20 minutes gives 2100 per hour.
  const Summary s = Current(history, snapshot);
  EXPECT_EQ(s.kills, 14);
  EXPECT_EQ(s.killXP, 700);
  EXPECT_EQ(json::Encode(s),
            R"({"start":1800000000,"end":1800001200,"minutes":20,"startLevel":10,"endLevel":10,)"
            R"("xpGained":700,"xpPerHour":2100,"planXPPerHour":2500,"moneyGained":35,)"
            R"("zones":["Elwynn Forest"],"saves":2,"kills":14,"killXP":700,"source":"saves"})");
}

TEST(SummaryTest, Enough) {
  struct Case {
    const char* name;
    Summary summary;
    bool want;
  };
  const Case cases[] = {
      {"10 minutes with only a money change", {.minutes = 10, .moneyGained = 5}, true},
      {"10 minutes with money spent", {.minutes = 10, .moneyGained = -5}, true},
      {"10 minutes with experience", {.minutes = 10, .xpGained = 1}, true},
      {"10 minutes with a quest turned in", {.minutes = 10, .questsTurnedIn = {"Kobolds"}}, true},
      {"9.9 minutes with a quest turned in", {.minutes = 9.9, .questsTurnedIn = {"Kobolds"}}, false},
      {"an hour with nothing to show", {.minutes = 60, .questsLeftLog = {"Wolves"}}, false},
      {"experience that fell", {.minutes = 60, .xpGained = -5}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.summary.Enough(), c.want) << c.name;

  // Saves at 10:00, 10:20 and 11:30: the session is the last save alone.
  const std::vector<Point> broken = {Save(kTen), Save(kTen + 20 * kMinute, 10, 50),
                                     Save(kTen + 90 * kMinute, 10, 900)};
  // The 70-minute gap leaves the last save alone with 0 minutes, so Enough is false even though
  // experience rose.
  EXPECT_FALSE(Of(broken).Enough());
}

}  // namespace
}  // namespace kv::session
