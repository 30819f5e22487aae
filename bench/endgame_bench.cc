// endgame_bench: the Level 60 tab's server work on a heavy level-60 save
// (2,000 recipes, 500 mobs with drops, 300 history points, 50 other
// characters): the whole POST /api/endgame answer (eight measures and the
// encoded body) and the prompt of each feature's plan, with its size.
// usage: endgame_bench [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/endgame_bodies.h"
#include "endgame/measure.h"
#include "endgame/plan.h"

using namespace std::chrono;
namespace eg = kv::endgame;

namespace {

constexpr int64_t kNow = 1'800'000'000;

kv::contract::Snapshot HeavySave() {
  kv::contract::Snapshot s;
  s.savedAt = kNow - 60;
  s.character = {.key = "Thrall-Whitemane", .name = "Thrall", .realm = "Whitemane", .level = 60, .class_ = "SHAMAN",
                 .race = "Orc", .faction = "Horde", .money = 25000000};
  s.character.professions = {{"Alchemy", 300}, {"Herbalism", 300}};
  s.kills.emplace();
  for (int i = 0; i < 500; ++i) {
    kv::contract::MobStats mob;
    mob.name = "Mob number " + std::to_string(i);
    mob.kills = 20 + i % 90;
    mob.looted = 18 + i % 80;
    mob.avgXP = 1200;
    mob.valuePerCorpse = 150 + i % 400;
    for (int d = 0; d < 4; ++d) mob.drops.push_back({.itemID = 1000 + d, .name = "Drop " + std::to_string(d), .count = 3, .quality = 1, .sell = 25});
    s.kills->mobs.push_back(std::move(mob));
  }
  s.auction.emplace();
  s.auction->scannedAt = kNow - 7200;
  for (int i = 0; i < 200; ++i) {
    s.auction->items.push_back({.id = 2000 + i, .name = "Trade good " + std::to_string(i), .why = "farm", .market = 900 + i});
  }
  s.endgame.emplace();
  for (int i = 0; i < 2000; ++i) {
    kv::contract::Recipe recipe;
    recipe.profession = "Alchemy";
    recipe.name = "Recipe " + std::to_string(i);
    recipe.itemID = 10000 + i;
    recipe.price = i % 3 ? 5000 + 17 * i : 0;
    for (int r = 0; r < 3; ++r) recipe.reagents.push_back({.itemID = r + 1, .count = 2, .name = "Herb " + std::to_string(r), .price = r == 2 ? 0 : 800});
    s.endgame->recipes.push_back(std::move(recipe));
  }
  s.endgame->runs.emplace();
  for (int i = 0; i < 30; ++i) {
    s.endgame->runs->recent.push_back({.name = i % 2 ? "Stratholme" : "Scholomance", .start = kNow - i * 20000, .minutes = 55.0 + i,
                                       .deaths = i % 3, .loot = {{.itemID = 1, .name = "Blue", .quality = 3}}});
  }
  s.endgame->runs->totals = {{.name = "Stratholme", .runs = 15}, {.name = "Scholomance", .runs = 15}};
  s.endgame->honor = kv::contract::Honor{.rank = 6, .rankName = "Senior Sergeant", .progress = 40, .weekHK = 200};
  s.endgame->journey = kv::contract::GearJourney{.readiness = 62, .gearScore = 480};
  for (int i = 0; i < 40; ++i) {
    s.endgame->journey->items.push_back({.itemID = 13000 + i, .name = "Upgrade " + std::to_string(i), .percent = 10 + i,
                                         .instance = i % 2 ? "Stratholme" : "Molten Core", .from = "A boss", .chance = 4, .runs = 17});
  }
  s.endgame->journey->instances = {{.name = "Stratholme", .value = 4.5, .items = 20}, {.name = "Molten Core", .value = 9, .items = 20, .raid = true}};
  return s;
}

double Median(std::vector<double> xs) {
  std::sort(xs.begin(), xs.end());
  return xs[xs.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
  const kv::contract::Snapshot save = HeavySave();
  std::vector<kv::session::Point> history;
  for (int i = 0; i < 300; ++i) {
    history.push_back({.at = kNow - 300 * 1800 + i * 1800, .level = 60, .money = 20000000 + i * 10000, .zone = "Zone " + std::to_string(i % 12)});
  }
  std::vector<std::shared_ptr<const kv::contract::Snapshot>> others;
  for (int i = 0; i < 50; ++i) {
    auto alt = std::make_shared<kv::contract::Snapshot>(save);
    alt->character.name = "Alt" + std::to_string(i);
    others.push_back(std::move(alt));
  }
  const eg::Input input{&save, history, others, eg::Goal{"Mount", 100000000, kNow - 86400, 1}, kNow};

  std::vector<double> answer_ms;
  size_t answer_bytes = 0;
  for (int run = 0; run <= runs; ++run) {
    const auto start = steady_clock::now();
    kv::app::endgameAnswer answer;
    for (const auto& info : eg::Features()) answer.features.push_back({info, eg::Measure(info.feature, input)});
    answer.goal = input.goal;
    const std::string body = kv::json::Encode(answer);
    if (run > 0) answer_ms.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
    answer_bytes = body.size();
  }
  std::printf("POST /api/endgame answer (8 measures + encoding): median %.2f ms over %d runs, %zu bytes\n",
              Median(answer_ms), runs, answer_bytes);

  for (const auto& info : eg::Features()) {
    const eg::Facts facts = eg::Measure(info.feature, input);
    std::vector<double> prompt_ms;
    size_t prompt_bytes = 0;
    for (int run = 0; run <= runs / 4; ++run) {
      const auto start = steady_clock::now();
      const std::string system = eg::endgameSystemPrompt(info.feature);
      const std::string user = eg::endgamePrompt(save, kv::json::Dump(facts.data));
      if (run > 0) prompt_ms.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
      prompt_bytes = system.size() + user.size();
    }
    std::printf("plan prompt %-8s: median %.2f ms, %zu bytes (system and user text)\n", info.feature.c_str(),
                Median(prompt_ms), prompt_bytes);
  }
  return 0;
}
