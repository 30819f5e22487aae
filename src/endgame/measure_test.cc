#include "endgame/measure.h"
#include "endgame/week.h"

#include <climits>

#include <gtest/gtest.h>

namespace kv::endgame {
namespace {

using json::Json;

constexpr int64_t kNow = 1'800'000'000;

contract::Snapshot Character(std::string name, std::string klass, std::string faction, json::Int level = 60,
                             int64_t money = 2500000) {
  contract::Snapshot s;
  s.savedAt = kNow - 60;
  s.character.name = std::move(name);
  s.character.class_ = std::move(klass);
  s.character.faction = std::move(faction);
  s.character.level = level;
  s.character.money = money;
  return s;
}

contract::Run RunOf(std::string name, double minutes, int64_t start = kNow - 3600) {
  contract::Run run;
  run.name = std::move(name);
  run.minutes = minutes;
  run.start = start;
  return run;
}

Facts MeasureOf(std::string_view feature, const contract::Snapshot& s, std::optional<Goal> goal = std::nullopt,
                std::vector<session::Point> history = {}) {
  static std::vector<session::Point> kept;
  kept = std::move(history);
  return Measure(feature, Input{&s, kept, {}, std::move(goal), kNow});
}

TEST(MeasureTest, WithoutSnapshotOrWithUnknownFeature) {
  EXPECT_EQ(Measure("gold", Input{}).missing, kNoSnapshotYet);
  const auto s = Character("Thrall", "SHAMAN", "Horde");
  const Facts unknown = MeasureOf("fishing", s);
  EXPECT_FALSE(unknown.ready);
  EXPECT_EQ(unknown.missing, "Unknown feature.");
  EXPECT_EQ(unknown.data["character"]["gold"], 250);
}

TEST(MeasureTest, FeaturesWithoutEndgameRecordAskForTheAddonUpdate) {
  const auto s = Character("Thrall", "SHAMAN", "Horde");
  for (const char* feature : {"gear", "debrief", "raid", "craft", "pvp"}) {
    const Facts facts = MeasureOf(feature, s);
    EXPECT_FALSE(facts.ready) << feature;
    EXPECT_EQ(facts.missing, kUpdateAddon) << feature;
  }
  EXPECT_TRUE(MeasureOf("alts", s).ready);
}

TEST(MeasureGoldTest, GoalProgressAndPace) {
  struct Case {
    const char* name;
    int64_t money;
    Json want;
  };
  // 100g gained over one day and one hour played.
  const std::vector<session::Point> history = {{kNow - 86400, 60, 0, 0, 0, "", {}},
                                               {kNow - 86400 + 1800, 60, 0, 0, 500000, "", {}},
                                               {kNow - 86400 + 3600, 60, 0, 0, 1000000, "", {}}};
  const Case cases[] = {
      {"a quarter", 2500000,
       Json::parse(R"({"label":"Mount","targetGold":1000.0,"goldLeft":750.0,"percent":25.0,"daysAtThisPace":8,"hoursAtThisPace":7.5})")},
      {"reached", 12000000, Json::parse(R"({"label":"Mount","targetGold":1000.0,"goldLeft":0.0,"percent":100.0,"reached":true})")},
  };
  for (const auto& c : cases) {
    const auto s = Character("Thrall", "SHAMAN", "Horde", 60, c.money);
    const Facts facts = MeasureOf("gold", s, Goal{"Mount", 10000000}, history);
    EXPECT_TRUE(facts.ready) << c.name;
    EXPECT_EQ(facts.data["goal"], c.want) << c.name << ": " << facts.data["goal"].dump();
  }
}

TEST(MeasureGoldTest, WithoutGoalTheRateAndMobsStillShow) {
  auto s = Character("Thrall", "SHAMAN", "Horde");
  s.kills.emplace();
  for (int i = 0; i < 12; ++i) {
    contract::MobStats mob;
    mob.name = "Mob " + std::to_string(i);
    mob.looted = i == 0 ? 4 : 5;  // too few corpses for the first
    mob.valuePerCorpse = 100 + i * 10;
    s.kills->mobs.push_back(mob);
  }
  s.bags = contract::Bags{std::nullopt, 0};
  const Facts facts = MeasureOf("gold", s);
  EXPECT_FALSE(facts.ready);
  EXPECT_EQ(facts.missing, "Set a gold goal first (for example 1,000g for an epic mount).");
  EXPECT_TRUE(facts.data.contains("rate"));
  ASSERT_EQ(facts.data["bestMobsMeasured"].size(), 8u);
  EXPECT_EQ(facts.data["bestMobsMeasured"][0]["name"], "Mob 11");
  EXPECT_EQ(facts.data["bestMobsMeasured"][0]["silverPerCorpse"], 2.1);
  EXPECT_TRUE(facts.data["freeBagSlots"].is_null());
}

TEST(MeasureGoldTest, AbsurdMoneySaturates) {
  const auto rich = Character("Thrall", "SHAMAN", "Horde", 60, LLONG_MIN);
  const Facts facts = MeasureOf("gold", rich, Goal{"All of it", LLONG_MAX});
  EXPECT_EQ(facts.data["goal"]["goldLeft"], GoldOf(LLONG_MAX));
}

TEST(MeasureAltsTest, ClassesNotPlayedLeaveOutTheOtherFactionsClass) {
  struct Case {
    const char* faction;
    const char* never;
    size_t count;
  };
  const Case cases[] = {{"Alliance", "SHAMAN", 6}, {"Horde", "PALADIN", 6}, {"", "", 7}};
  for (const auto& c : cases) {
    const auto s = Character("Main", "Warrior", c.faction);
    const auto alt = std::make_shared<const contract::Snapshot>(Character("Alt", "MAGE", c.faction, 20, LLONG_MAX));
    const Facts facts = Measure("alts", Input{&s, {}, {alt}, std::nullopt, kNow});
    const Json& missing = facts.data["classesNotPlayed"];
    EXPECT_EQ(missing.size(), c.count) << c.faction;
    for (const auto& token : missing) {
      EXPECT_NE(token, c.never) << c.faction;
      EXPECT_NE(token, "WARRIOR");
      EXPECT_NE(token, "MAGE");
    }
    EXPECT_EQ(facts.data["characters"].size(), 2u);
    EXPECT_EQ(facts.data["accountGold"], GoldOf(LLONG_MAX));  // saturated, not wrapped
  }
}

TEST(MeasureDebriefTest, LastRunAverageAndUpgrades) {
  auto s = Character("Thrall", "SHAMAN", "Horde");
  s.endgame.emplace();
  s.endgame->runs.emplace();
  s.endgame->runs->recent = {RunOf("Stratholme", 50), RunOf("Scholomance", 70), RunOf("Stratholme", 61),
                             RunOf("Stratholme", 64)};
  s.endgame->journey.emplace();
  contract::JourneyItem near, far, blank;
  near.name = "Runeblade";
  near.instance = "stratholme";
  far.name = "Robe";
  far.instance = "Molten Core";
  blank.name = "Unknown place";
  s.endgame->journey->items = {near, far, blank};
  Facts facts = MeasureOf("debrief", s);
  ASSERT_TRUE(facts.ready);
  EXPECT_EQ(facts.data["lastRun"]["name"], "Stratholme");
  EXPECT_EQ(facts.data["earlierRunsAvgMinutes"], 62.5);
  ASSERT_EQ(facts.data["upgradesStillThere"].size(), 1u);
  EXPECT_EQ(facts.data["upgradesStillThere"][0]["name"], "Runeblade");

  // One run of the instance: nothing to average.
  s.endgame->runs->recent = {RunOf("Stratholme", 50), RunOf("Scholomance", 70)};
  facts = MeasureOf("debrief", s);
  EXPECT_FALSE(facts.data.contains("earlierRunsAvgMinutes"));
}

TEST(MeasureDebriefTest, NotReadySentences) {
  auto s = Character("Thrall", "SHAMAN", "Horde");
  s.endgame.emplace();
  EXPECT_EQ(MeasureOf("debrief", s).missing, "No dungeon run logged yet. Finish a run, leave the instance, then /reload.");
  s.endgame->runs.emplace();
  s.endgame->runs->open = contract::OpenRun{"Dire Maul", 12, 0};
  EXPECT_EQ(MeasureOf("debrief", s).missing,
            "You're still inside Dire Maul. Leave the instance, then /reload for a debrief.");
}

TEST(SameInstanceTest, Cases) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  };
  const Case cases[] = {
      {"Stratholme", "stratholme", true},     {"Stratholme", "Stratholme Live", true},
      {"Blackrock Depths", "Stratholme", false}, {"", "Stratholme", false},
      {"Stratholme", "", false},               {"  ", "Stratholme", false},
      {"", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(sameInstance(c.a, c.b), c.want) << '"' << c.a << "\" \"" << c.b << '"';
}

TEST(MeasureRaidTest, Level54IsNotReadyButListsItsLists) {
  auto s = Character("Thrall", "SHAMAN", "Horde", 54);
  s.endgame.emplace();
  s.endgame->attunements = {contract::Attunement{"Molten Core", "MC", true}};
  s.endgame->consumables = {contract::Consumable{13457, "Greater Fire Protection Potion", 4}};
  s.endgame->resistances = contract::Resistances{45, 0, 0, 0, 0};
  const Facts facts = MeasureOf("raid", s);
  EXPECT_FALSE(facts.ready);
  EXPECT_EQ(facts.missing, "Raid Ready is for level 55 and up.");
  EXPECT_EQ(facts.data["attunements"].size(), 1u);
  EXPECT_EQ(facts.data["consumables"][0]["count"], 4);
  EXPECT_EQ(facts.data["resistances"]["fire"], 45);
}

TEST(MeasureRecapTest, RunsOfTheWeekAndLoot) {
  auto s = Character("Thrall", "SHAMAN", "Horde");
  s.endgame.emplace();
  s.endgame->runs.emplace();
  auto fresh = RunOf("Stratholme", 50);
  fresh.deaths = 2;
  fresh.loot = {{1, "Epic thing", 4}, {2, "Blue thing", 3}, {3, "Green thing", 2}};
  s.endgame->runs->recent = {fresh, RunOf("Scholomance", 70, kNow - 8 * 86400)};
  const std::vector<session::Point> history = {{kNow - 3600, 60, 0, 0, 0, "", {}},
                                               {kNow - 1800, 60, 0, 0, 0, "", {}}};
  const Facts facts = MeasureOf("recap", s, Goal{"Mount", 10000000}, history);
  EXPECT_TRUE(facts.ready);
  EXPECT_EQ(facts.data["runsThisWeek"], 1);
  EXPECT_EQ(facts.data["deathsInRuns"], 2);
  EXPECT_EQ(facts.data["epicsLooted"], Json::array({"Epic thing"}));
  EXPECT_EQ(facts.data["raresLooted"], Json::array({"Blue thing"}));
  EXPECT_EQ(facts.data["goldGoal"]["percent"], 25);

  EXPECT_EQ(MeasureOf("recap", s).missing, "Not enough play this week yet: Wayloom needs about 30 minutes of saves.");
}

TEST(MeasureCraftTest, RecipesShownAndKnown) {
  auto s = Character("Thrall", "SHAMAN", "Horde");
  s.endgame.emplace();
  EXPECT_EQ(MeasureOf("craft", s).missing,
            "Open each profession window once so Wayloom can read your recipes, and scan the Auction House.");
  for (int i = 0; i < 2000; ++i) {
    contract::Recipe recipe;
    recipe.name = "Recipe " + std::to_string(i);
    recipe.price = i % 2 ? 100 * i : 0;
    s.endgame->recipes.push_back(recipe);
  }
  const Facts facts = MeasureOf("craft", s);
  EXPECT_TRUE(facts.ready);
  EXPECT_EQ(facts.data["recipes"].size(), 15u);
  EXPECT_EQ(facts.data["recipesKnown"], 2000);
  EXPECT_EQ(facts.data["recipes"][0]["name"], "Recipe 1999");
}

}  // namespace
}  // namespace kv::endgame
