#include "endgame/plan.h"

#include <array>

#include <fmt/format.h>

#include "advisor/advice.h"
#include "advisor/claude.h"
#include "advisor/compat.h"
#include "advisor/state_text.h"
#include "advisor/structured.h"
#include "contract/clean.h"

namespace kv::endgame {

using json::Json;

namespace {

constexpr std::string_view kMaxLevelSection =
    R"(You are Wayloom's max-level coach for WoW Forever (Classic-era rules: level cap 60, Classic dungeons, raids, honor and professions).
The input has "facts", measured by Wayloom from the player's own saves: trust its numbers. It also has the game snapshot.

Rules for every answer:
- Advice only: the player does everything by hand. Never suggest automation, bots, buying or selling gold for real money, or anything against Blizzard's terms.
- Use only numbers that are in the data, and say "likely" when you infer something.
- Money is already written as game text like "412g 30s" (1g = 100s = 10,000c): keep the units and never convert.
- headline: one sentence with the key number.
- steps: 3 to 6 concrete actions in order, most impact first. Each "title" is under 90 characters and each "detail" under 220, tied to this character's data (dungeons, bosses, items, mobs and quests from the facts).
- watch: 0 to 3 short risks or things to check (stale Auction House prices, a missing key, low bag space).
- grade and shareLine stay empty unless the feature's rules below ask for them.
- Forever's open content and drop rates are not confirmed: name an instance that may not be open yet in watch.
- Plain text only: no markdown, no emoji.
)";

struct Section {
  std::string_view feature;
  std::string_view text;
};

constexpr std::array<Section, 8> kSections = {{
    {"gold", R"(Plan tonight's play session toward facts.goal (label, goldLeft, daysAtThisPace). Pick the best gold per hour from what is measured: bestMobsMeasured (silverPerCorpse is the money per corpse, measured), farmPlan (Wayloom's farm route), auctionPrices (what sells; check trend) and professions (gathering on the way). Include one step about selling: what to post or vendor, and what to do when prices are stale (auctionScannedAt older than 2 days). headline: the gold left and a realistic time to the goal at the measured pace, for example "412g to your epic mount: about 9 sessions at this week's 46g/hour.".
)"},
    {"gear", R"(Plan this week's runs from facts.journey: items (upgrade percent, instance, boss, drop chance, runs = runs for even odds), instances (value = expected gear score per run) and runsByInstance (what was already run). steps: the 3 to 5 runs for this week, best value first, each naming the instance, the bosses that matter and the items to hope for; group the items of one instance; mention quest rewards (kind "quest") as guaranteed. Put keys the player may need (Upper Blackrock Spire, Scholomance, Blackrock Depths) in watch. headline: readiness and the biggest win, for example "62% raid-ready: Stratholme has 3 of your 5 biggest upgrades.".
)"},
    {"recap", R"(Review the last 7 days from facts.week (sessions, hoursPlayed, levels, goldGained), the runs, loot, gearReadiness and goldGoal. grade: A to F for the week's progress for the time played. steps: 3 goals for next week, most impact first. watch: up to 2 places where time was likely wasted. shareLine: one upbeat line under 110 characters a player could post, with the main number and no personal names, for example "This week: 9 dungeon runs, 3 blues, 240g closer to my mount with Wayloom.".
)"},
    {"debrief", R"(Review facts.lastRun (minutes, deaths, loot, money) against earlier runs of the same instance (thisInstance, earlierRunsAvgMinutes) and the upgrades still there (upgradesStillThere with chance and runs for even odds). grade: A to F for the run (time against earlier runs, deaths, value of the loot). steps: first whether to keep farming this instance or switch (compare with bestInstancesNow), then concrete changes for the next run. headline: the run's key numbers and the verdict.
)"},
    {"raid", R"(Check the player before raid night from the facts: attunements (done or not), resistances, consumables in the bags (names and counts), reputations, gearReadiness and freeBagSlots. steps: what to fix before the next raid, most urgent first: missing attunements (name the quest chain), consumables to buy or craft (flasks, elixirs, protection potions, food, class reagents) with counts, resistance gear for Molten Core (fire) if relevant, bag space. headline: ready or not, and the biggest gap.
)"},
    {"alts", R"(From facts.characters (every character that synced), classesNotPlayed and bestProfessionRanks, pick the next alt to level. steps: the recommended class and race and why (a missing role, a missing profession, farming value), its two professions, how the main can help (gold, bags, crafted gear) and a first leveling target; offer one alternative. headline: the pick and the main reason.
)"},
    {"craft", R"(From facts.recipes (sellGold after the 5% Auction House cut, costGold of the reagents, profitGold, unpricedReagents) pick what to craft and sell. steps: the 3 to 5 best recipes to craft this week with the profit of each, then what to stop crafting. Recipes with unpriced reagents are less certain: say so. watch: stale prices (auctionScannedAt older than 2 days) and thin markets. headline: the best recipe and its profit.
)"},
    {"pvp", R"(From facts.honor (rank, progress to the next rank, this week's and last week's honor and standing) plan this week. Classic honor depends on the weekly standing against other players and decays when the player stops, and the exact honor needed is not known in advance: give targets as ranges and say so. steps: a weekly hour and honor target, which battlegrounds or activities, and when in the week to play. headline: the current rank and this week's target.
)"},
}};

constexpr std::array<std::string_view, 6> kGrades = {"", "A", "B", "C", "D", "F"};

bool Graded(std::string_view feature) { return feature == "recap" || feature == "debrief"; }

}  // namespace

std::string endgameSystemPrompt(std::string_view feature) {
  std::string prompt(advisor::kCoachPrompt);
  prompt += kMaxLevelSection;
  for (const auto& section : kSections) {
    if (section.feature != feature) continue;
    const Info* info = FindFeature(feature);
    prompt += fmt::format("Feature: {}\n{}", info ? info->title : feature, section.text);
  }
  return prompt;
}

Json endgameSchema() {
  namespace schema = advisor::schema;
  Json step = schema::ObjectOf(Json{{"title", schema::String()}, {"detail", schema::String()}});
  return schema::ObjectOf(Json{{"headline", schema::String()},
                               {"grade", schema::StringEnum(kGrades)},
                               {"steps", schema::ArrayOf(std::move(step))},
                               {"watch", schema::ArrayOf(schema::String())},
                               {"shareLine", schema::String()}});
}

std::string endgamePrompt(const contract::Snapshot& snapshot, std::string_view facts_json) {
  std::string note;
  const contract::Snapshot* shown = &snapshot;
  contract::Snapshot capped;
  const size_t mobs = snapshot.kills ? snapshot.kills->mobs.size() : 0;
  const size_t prices = snapshot.auction ? snapshot.auction->items.size() : 0;
  if (mobs > kPromptMobs || prices > kPromptAuctionItems) {
    capped = snapshot;
    if (mobs > kPromptMobs) {
      capped.kills->mobs.resize(kPromptMobs);
      note += fmt::format("\n\nThe snapshot lists the first {} of {} mobs killed.", kPromptMobs, mobs);
    }
    if (prices > kPromptAuctionItems) {
      capped.auction->items.resize(kPromptAuctionItems);
      note += fmt::format("\n\nThe snapshot lists the first {} of {} Auction House prices.",
                          kPromptAuctionItems, prices);
    }
    shown = &capped;
  }
  std::string text = "Facts:\n";
  text += advisor::moneyJSON(facts_json);
  text += "\n\nGame snapshot:\n";
  text += advisor::StateText(*shown);
  text += note;
  return text;
}

EndgameReport Clean(EndgameReport report, std::string_view feature) {
  const bool known_grade = report.grade.size() == 1 && std::string_view("ABCDF").find(report.grade) != std::string_view::npos;
  if (!known_grade || !Graded(feature)) report.grade.clear();
  report.headline = contract::Clean(report.headline, 200);
  report.shareLine = feature == "recap" ? contract::Clean(report.shareLine, 140) : std::string();
  std::vector<std::string> watch;
  for (const auto& entry : report.watch) {
    if (watch.size() == 3) break;
    std::string cleaned = contract::Clean(entry, 200);
    if (!cleaned.empty()) watch.push_back(std::move(cleaned));
  }
  report.watch = std::move(watch);
  std::vector<PlanItem> steps;
  for (const auto& step : report.steps) {
    if (steps.size() == 6) break;
    PlanItem cleaned{contract::Clean(step.title, 120), contract::Clean(step.detail, 260)};
    if (!cleaned.title.empty()) steps.push_back(std::move(cleaned));
  }
  report.steps = std::move(steps);
  return report;
}

bool CanPlan(const advisor::Provider& provider) {
  return dynamic_cast<const advisor::Claude*>(&provider) != nullptr ||
         dynamic_cast<const advisor::Compat*>(&provider) != nullptr;
}

Result<EndgameReport> PlanEndgame(const Context& ctx, const advisor::Provider& provider,
                                  std::string_view feature, const contract::Snapshot& snapshot,
                                  std::string_view facts_json) {
  const std::string system = endgameSystemPrompt(feature);
  const std::string user = endgamePrompt(snapshot, facts_json);
  Result<std::string> text = Error("this AI provider can't write max-level plans");
  if (const auto* claude = dynamic_cast<const advisor::Claude*>(&provider)) {
    text = claude->structured(ctx, system, user, endgameSchema());
  } else if (const auto* compat = dynamic_cast<const advisor::Compat*>(&provider)) {
    text = compat->structured(ctx, system, user,
                              advisor::OutputSchema{"endgame_" + std::string(feature), endgameSchema()});
  }
  if (!text) return text.error();
  auto report = advisor::ParseStructured<EndgameReport>(*text);
  if (!report) return report.error();
  return Clean(std::move(*report), feature);
}

}  // namespace kv::endgame
