/*
 * Builds the Facts for one planner feature from the latest snapshot, the save history and, for
 * alts, other characters' snapshots. Measure puts the character block first, then dispatches on
 * the feature id to one helper. Each helper fills data, sets ready and, when not ready, writes a
 * sentence in missing. The helpers cap long lists, turn copper into gold, and use saturating sums
 * so damaged saves stay in range. A missing snapshot or an unknown id gives a not-ready Facts that
 * holds only the feature id and a missing sentence.
 */
#include "endgame/measure.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "contract/clean.h"
#include "endgame/margins.h"
#include "endgame/week.h"
#include "report/round.h"
#include "session/saturating.h"

namespace kv::endgame {

using json::Json;

namespace {

// How much of the long lists reaches the card and the plan.
constexpr size_t kBestMobs = 8;
constexpr size_t kAuctionPrices = 20;
constexpr size_t kRecipesShown = 15;
// A mob needs at least this many looted corpses before it is ranked among the best mobs.
constexpr json::Int kMinLootedCorpses = 5;
// The level Raid Ready requires, the same one its missing sentence names.
constexpr json::Int kRaidLevel = 55;

// money / target as a whole percentage, at most 100.
double GoalPercent(int64_t money, int64_t target) {
  // Callers pass a positive target, as checked by HasGoal. For example, 2500 of 10000 gives 25,
  // and money above the target is capped at 100.
  return std::min(100.0, std::round(static_cast<double>(money) / static_cast<double>(target) * 100));
}

Json CharacterFacts(const contract::Character& c) {
  return Json{{"name", c.name},       {"level", c.level},
              {"class", c.class_},    {"race", c.race},
              {"faction", c.faction}, {"spec", c.spec},
              {"professions", json::ToJson(c.professions)},
              {"gold", GoldOf(c.money)}};
}

Json FreeBagSlots(const contract::Snapshot& s) {
  // Null when there is no bag data or no free count, so the card can tell unknown apart from zero.
  if (s.bags && s.bags->free) return *s.bags->free;
  return nullptr;
}

// A target of zero or less counts as no goal, which also keeps GoalPercent from dividing by zero.
bool HasGoal(const Input& in) { return in.goal && in.goal->target > 0; }

void MeasureGold(const Input& in, Facts& facts) {
  const contract::Snapshot& s = *in.snapshot;
  Json& data = facts.data;
  // The rate comes from the last week of saved history, not from this snapshot alone.
  const Rate rate = rateOf(MeasureWeek(in.history, in.now), in.now);
  data["rate"] = json::ToJson(rate);
  if (HasGoal(in)) {
    const int64_t money = s.character.money;
    const int64_t target = in.goal->target;
    // A saturating target minus money; at zero or below the goal counts as reached, and goldLeft
    // is shown as 0.
    const int64_t left = session::SubSat(target, money);
    Json goal = {{"label", in.goal->label},
                 {"targetGold", GoldOf(target)},
                 {"goldLeft", GoldOf(std::max<int64_t>(0, left))},
                 {"percent", GoalPercent(money, target)}};
    // goldLeft is read back so that the pace estimates use the same gold value the card shows.
    const double gold_left = goal["goldLeft"].get<double>();
    if (left < 1) {
      goal["reached"] = true;
    } else {
      if (rate.goldPerDay > 0) {
        // Rounded up so a partial day counts as a whole one: 7.2 days at this pace shows as 8.
        goal["daysAtThisPace"] = report::RoundToWhole<int64_t>(std::ceil(gold_left / rate.goldPerDay));
      }
      if (rate.goldPerHourPlayed > 0) {
        goal["hoursAtThisPace"] = OneDecimal(gold_left / rate.goldPerHourPlayed);
      }
    }
    data["goal"] = std::move(goal);
  }
  if (s.farm) data["farmPlan"] = json::ToJson(*s.farm);
  if (s.kills) {
    struct Mob {
      const contract::MobStats* stats;
      double silver;
    };
    std::vector<Mob> mobs;
    for (const auto& mob : s.kills->mobs) {
      if (mob.looted >= kMinLootedCorpses && mob.valuePerCorpse > 0) {
        // valuePerCorpse is rounded to a whole number and divided by 100, so 1234.6 gives 12.35.
        mobs.push_back({&mob, std::round(mob.valuePerCorpse) / 100});
      }
    }
    // stable_sort keeps the snapshot's order among equal values, so the same mobs make the cut on
    // every call.
    std::stable_sort(mobs.begin(), mobs.end(), [](const Mob& a, const Mob& b) { return a.silver > b.silver; });
    Json best = Json::array();
    for (size_t i = 0; i < mobs.size() && i < kBestMobs; ++i) {
      best.push_back({{"name", mobs[i].stats->name},
                      {"kills", mobs[i].stats->kills},
                      {"silverPerCorpse", mobs[i].silver},
                      {"here", mobs[i].stats->here}});
    }
    data["bestMobsMeasured"] = std::move(best);
  }
  if (s.auction) {
    Json prices = Json::array();
    for (const auto& item : s.auction->items) {
      // The limit counts only listed items; items without a market price are skipped and do not
      // use up a place.
      if (prices.size() == kAuctionPrices) break;
      if (item.market <= 0) continue;
      prices.push_back({{"name", item.name}, {"why", item.why}, {"goldEach", GoldOf(item.market)}, {"trend", item.trend}});
    }
    data["auctionPrices"] = std::move(prices);
    data["auctionScannedAt"] = s.auction->scannedAt;
  }
  data["freeBagSlots"] = FreeBagSlots(s);
  // Gold is ready only when there is a goal, but the rate, mobs and prices are filled in for the
  // card either way.
  facts.ready = HasGoal(in);
  if (!facts.ready) facts.missing = "Set a gold goal first (for example 1,000g for an epic mount).";
}

void MeasureGear(const contract::Endgame& e, Facts& facts) {
  if (!e.journey) {
    facts.missing = "Gear Journey starts at level 50.";
    return;
  }
  facts.data["journey"] = json::ToJson(*e.journey);
  if (e.runs) facts.data["runsByInstance"] = json::ToJson(e.runs->totals);
  facts.ready = !e.journey->items.empty();
  if (!facts.ready) facts.missing = "No dungeon or raid upgrades found for your gear and spec.";
}

void MeasureRecap(const Input& in, Facts& facts) {
  const contract::Snapshot& s = *in.snapshot;
  Json& data = facts.data;
  const Week week = MeasureWeek(in.history, in.now);
  data["week"] = json::ToJson(week);
  const auto& endgame = s.endgame;
  if (endgame && endgame->runs) {
    // since is one week before now; runs that started before it are left out.
    const int64_t since = session::SubSat(in.now, kWeekSeconds);
    json::Int runs = 0;
    int64_t deaths = 0;
    Json epics = Json::array();
    Json rares = Json::array();
    for (const auto& run : endgame->runs->recent) {
      if (run.start < since) continue;
      ++runs;
      deaths = session::AddSat(deaths, run.deaths);
      for (const auto& loot : run.loot) {
        // A quality above 3 is listed as epic and exactly 3 as rare; lower qualities are not
        // listed.
        if (loot.quality > 3) epics.push_back(loot.name);
        if (loot.quality == 3) rares.push_back(loot.name);
      }
    }
    data["runsThisWeek"] = runs;
    data["deathsInRuns"] = deaths;
    data["epicsLooted"] = std::move(epics);
    data["raresLooted"] = std::move(rares);
  }
  if (endgame && endgame->journey) data["gearReadiness"] = endgame->journey->readiness;
  if (HasGoal(in)) {
    data["goldGoal"] = {{"label", in.goal->label},
                        {"targetGold", GoldOf(in.goal->target)},
                        {"percent", GoalPercent(s.character.money, in.goal->target)}};
  }
  // Ready once the week holds at least half an hour of play, the 30 minutes the message names.
  facts.ready = week.hoursPlayed >= 0.5;
  if (!facts.ready) facts.missing = "Not enough play this week yet: Wayloom needs about 30 minutes of saves.";
}

void MeasureDebrief(const contract::Snapshot& s, Facts& facts) {
  if (!s.endgame) {
    facts.missing = kUpdateAddon;
    return;
  }
  const auto& runs = s.endgame->runs;
  if (!runs || runs->recent.empty()) {
    // An open run with a name that is not blank means the player is still inside that instance.
    if (runs && runs->open && !contract::TrimSpace(runs->open->name).empty()) {
      facts.missing = "You're still inside " + runs->open->name + ". Leave the instance, then /reload for a debrief.";
    } else {
      facts.missing = "No dungeon run logged yet. Finish a run, leave the instance, then /reload.";
    }
    return;
  }
  Json& data = facts.data;
  // recent.front() is taken as the last run; the average below leaves it out.
  const contract::Run& last = runs->recent.front();
  data["lastRun"] = json::ToJson(last);
  for (const auto& totals : runs->totals) {
    if (totals.name == last.name) data["thisInstance"] = json::ToJson(totals);
  }
  std::vector<double> minutes;
  for (const auto& run : runs->recent) {
    if (run.name == last.name) minutes.push_back(run.minutes);
  }
  // The average covers only earlier runs of the same instance, so it needs the last run and at
  // least one more. Minutes of 30, 40 and 50 give (40 + 50) / 2 = 45.0.
  if (minutes.size() >= 2) {
    double sum = 0;
    for (size_t i = 1; i < minutes.size(); ++i) sum += minutes[i];
    data["earlierRunsAvgMinutes"] = OneDecimal(sum / static_cast<double>(minutes.size() - 1));
  }
  if (const auto& journey = s.endgame->journey) {
    Json still = Json::array();
    for (const auto& item : journey->items) {
      // Matched with sameInstance, so differences in case or surrounding spaces, or one name
      // containing the other, still count as a match.
      if (sameInstance(item.instance, last.name)) still.push_back(json::ToJson(item));
    }
    data["upgradesStillThere"] = std::move(still);
    data["bestInstancesNow"] = json::ToJson(journey->instances);
  }
  facts.ready = true;
}

void MeasureRaid(const contract::Snapshot& s, Facts& facts) {
  if (!s.endgame) {
    facts.missing = kUpdateAddon;
    return;
  }
  const contract::Endgame& e = *s.endgame;
  Json& data = facts.data;
  data["attunements"] = json::ToJson(e.attunements);
  data["resistances"] = json::ToJson(e.resistances);
  data["consumables"] = json::ToJson(e.consumables);
  data["reputations"] = json::ToJson(e.reputations);
  if (e.journey) data["gearReadiness"] = e.journey->readiness;
  data["freeBagSlots"] = FreeBagSlots(s);
  // Readiness depends on level alone; the raid data above is filled in whatever the level.
  facts.ready = s.character.level >= kRaidLevel;
  if (!facts.ready) facts.missing = "Raid Ready is for level 55 and up.";
}

std::string Upper(std::string_view text) {
  std::string out(text);
  // Each char is cast to unsigned char before toupper, because passing a negative char is
  // undefined.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void MeasureAlts(const Input& in, Facts& facts) {
  // The current character comes first, and null entries among the others are skipped.
  std::vector<const contract::Snapshot*> all = {in.snapshot};
  for (const auto& other : in.others) {
    if (other) all.push_back(other.get());
  }
  Json characters = Json::array();
  int64_t money = 0;
  std::set<std::string> classes;
  std::map<std::string, json::Int> best_ranks;
  for (const contract::Snapshot* s : all) {
    const contract::Character& c = s->character;
    characters.push_back({{"name", c.name},       {"level", c.level},
                          {"class", c.class_},    {"race", c.race},
                          {"faction", c.faction}, {"professions", json::ToJson(c.professions)},
                          {"gold", GoldOf(c.money)}, {"lastSave", s->savedAt}});
    money = session::AddSat(money, c.money);
    classes.insert(Upper(c.class_));
    for (const auto& [name, rank] : c.professions) {
      auto [it, added] = best_ranks.emplace(name, rank);
      // For each profession name, the highest rank across all characters is kept.
      if (!added) it->second = std::max(it->second, rank);
    }
  }
  const std::string& faction = in.snapshot->character.faction;
  Json not_played = Json::array();
  for (std::string_view token : {"WARRIOR", "PALADIN", "HUNTER", "ROGUE", "PRIEST", "SHAMAN", "MAGE", "WARLOCK", "DRUID"}) {
    // Paladin is skipped for Horde and Shaman for Alliance; with any other faction all nine
    // classes are candidates.
    if (token == "PALADIN" && faction == "Horde") continue;
    if (token == "SHAMAN" && faction == "Alliance") continue;
    if (!classes.contains(std::string(token))) not_played.push_back(token);
  }
  Json& data = facts.data;
  data["characters"] = std::move(characters);
  data["accountGold"] = GoldOf(money);
  data["classesNotPlayed"] = std::move(not_played);
  data["bestProfessionRanks"] = json::ToJson(best_ranks);
  data["note"] = "Only characters that ran the Wayloom addon and synced are listed.";
  facts.ready = true;
}

void MeasureCraft(const contract::Snapshot& s, Facts& facts) {
  if (!s.endgame) {
    facts.missing = kUpdateAddon;
    return;
  }
  const auto& recipes = s.endgame->recipes;
  if (recipes.empty()) {
    facts.missing = "Open each profession window once so Wayloom can read your recipes, and scan the Auction House.";
    return;
  }
  std::vector<Margin> margins = Margins(recipes);
  Json& data = facts.data;
  Json shown = Json::array();
  // Only the first kRecipesShown margins, already sorted best profit first, are sent, while
  // recipesKnown counts every recipe.
  for (size_t i = 0; i < margins.size() && i < kRecipesShown; ++i) shown.push_back(json::ToJson(margins[i]));
  data["recipes"] = std::move(shown);
  data["recipesKnown"] = recipes.size();
  if (s.auction) data["auctionScannedAt"] = s.auction->scannedAt;
  // Margins drops unpriced recipes, so an empty result means no recipe has a price.
  facts.ready = !margins.empty();
  if (!facts.ready) {
    facts.missing = "None of your recipes have Auction House prices yet. Scan prices at the Auction House, then /reload.";
  }
}

void MeasurePvP(const contract::Snapshot& s, Facts& facts) {
  if (!s.endgame) {
    facts.missing = kUpdateAddon;
    return;
  }
  if (!s.endgame->honor) {
    facts.missing = "This game client doesn't report Classic honor and rank, so there is nothing to plan yet.";
    return;
  }
  facts.data["honor"] = json::ToJson(*s.endgame->honor);
  facts.ready = true;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool sameInstance(std::string_view a, std::string_view b) {
  const std::string x = Lower(contract::TrimSpace(a));
  const std::string y = Lower(contract::TrimSpace(b));
  // A blank name never matches; otherwise the empty string would be found inside every name.
  if (x.empty() || y.empty()) return false;
  // For example, " Keep" matches "the keep", because trimming and lowering turn it into "keep",
  // which "the keep" contains.
  return x == y || x.find(y) != std::string::npos || y.find(x) != std::string::npos;
}

Facts Measure(std::string_view feature, const Input& in) {
  Facts facts;
  facts.feature = std::string(feature);
  // Without a snapshot nothing is measured, not even the character block.
  if (in.snapshot == nullptr) {
    facts.missing = kNoSnapshotYet;
    return facts;
  }
  const contract::Snapshot& s = *in.snapshot;
  facts.data["character"] = CharacterFacts(s.character);
  if (feature == "gold") {
    MeasureGold(in, facts);
  } else if (feature == "gear") {
    // Only gear checks the endgame block here; the other helpers check it themselves where they
    // need it.
    if (s.endgame) {
      MeasureGear(*s.endgame, facts);
    } else {
      facts.missing = kUpdateAddon;
    }
  } else if (feature == "recap") {
    MeasureRecap(in, facts);
  } else if (feature == "debrief") {
    MeasureDebrief(s, facts);
  } else if (feature == "raid") {
    MeasureRaid(s, facts);
  } else if (feature == "alts") {
    MeasureAlts(in, facts);
  } else if (feature == "craft") {
    MeasureCraft(s, facts);
  } else if (feature == "pvp") {
    MeasurePvP(s, facts);
  } else {
    facts.missing = "Unknown feature.";
  }
  return facts;
}

}  // namespace kv::endgame
