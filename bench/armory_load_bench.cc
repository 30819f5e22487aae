// armory_load_bench: reading armory.json at start, with the month-old reads
// pruned. The file holds an account of CHARACTERS characters, each read with
// 19 fully described items and statistics; a quarter of the reads are older
// than 30 days. Prints the file's size and the median and worst time of
// RUNS loads (file read and decode and pruning).
// usage: armory_load_bench [CHARACTERS] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "app/armory_state.h"
#include "base/atomic_file.h"

namespace {

kv::bnet::Item SampleItem(int slot) {
  kv::bnet::Item item;
  item.itemID = 10000 + slot;
  item.slot = "SLOT";
  item.slotID = slot;
  item.name = fmt::format("Ornate Item of the Slot {}", slot);
  item.quality = 3;
  item.itemLevel = 58;
  item.binding = "Binds when picked up";
  item.inventoryType = "Chest";
  item.subclass = "Mail";
  item.armor = 420;
  item.weapon = kv::bnet::Weapon{"29 - 55 Damage", "Speed 2.90", "(14.5 damage per second)", 29, 55, 2.9, 14.5, ""};
  for (int s = 0; s < 5; ++s) item.stats.push_back({"STAMINA", 10 + s, fmt::format("+{} Stamina", 10 + s), s > 2, false});
  item.enchants = {"Enchanted: +7 Stamina"};
  item.spells = {"Equip: Improves your chance to hit by 1%."};
  item.requiredLevel = 55;
  item.requirements = {"Classes: Warrior, Paladin"};
  item.durability = "Durability 100 / 100";
  item.set = kv::bnet::ItemSet{"Battlegear of Might", "Battlegear of Might (0/8)", {{"Belt of Might", true}, {"Boots of Might", false}},
                               {{"(3) Set: +200 Armor.", true}, {"(5) Set: ...", false}}};
  item.description = "A relic of an older war.";
  item.sellPrice = 25000;
  return item;
}

}  // namespace

int main(int argc, char** argv) {
  const int characters = argc > 1 ? std::atoi(argv[1]) : 50;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 50;
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();

  kv::app::ArmoryFile file;
  for (int c = 0; c < characters; ++c) {
    kv::bnet::AccountCharacter a;
    a.name = fmt::format("Hero{}", c);
    a.slug = fmt::format("hero-realm{}", c);
    a.level = 60;
    file.account.push_back(a);
    kv::app::Armory read;
    read.slug = a.slug;
    read.region = "eu";
    read.profile = kv::bnet::Profile{};
    read.profile->name = a.name;
    read.profile->level = 60;
    for (int slot = 1; slot <= 19; ++slot) read.equipment.push_back(SampleItem(slot));
    read.stats = kv::contract::Stats{};
    read.render = read.avatar = true;
    read.fetchedAt = c % 4 == 0 ? now - 40 * 24 * 3600 : now - 3600;
    file.armory.emplace(fmt::format("Hero{}-Realm{}", c, c), read);
  }
  const std::string path = fmt::format("{}/armory_load_bench.json", std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  const std::string text = kv::json::Encode(file);
  if (!kv::WriteFileAtomic(path, text)) return 1;

  std::vector<double> ms;
  size_t kept = 0;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    kv::app::ArmoryState state([now] { return now; });
    if (auto saved = kv::ReadWholeFile(path)) state.Load(*saved);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    kept = state.Records().size();
  }
  std::sort(ms.begin(), ms.end());
  std::printf("armory.json: %d characters, %zu bytes, %zu reads kept\n", characters, text.size(), kept);
  std::printf("load: median %.2f ms, worst %.2f ms (%d runs)\n", ms[ms.size() / 2], ms.back(), runs);
  std::remove(path.c_str());
  return 0;
}
