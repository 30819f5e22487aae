/*
 * Asks the model for gear upgrade paths and cleans up its answer. The system prompt is the shared
 * coaching text followed by the upgrade task section, and the user message is the snapshot's state
 * text. upgradesSchema describes the answer with every member required. ParseUpgradePaths reads
 * the answer into UpgradePaths through ParseStructured. CleanUpgradePaths then drops out-of-range
 * slots and doubtful or unusable options, resets out-of-range levels, clears unknown sources, and
 * cuts texts and counts to fixed limits.
 */
#include "advisor/upgrade_paths.h"

#include <limits>

#include "advisor/advice.h"
#include "advisor/state_text.h"
#include "advisor/structured.h"
#include "base/go_text.h"
#include "contract/clean.h"

namespace kv::advisor {

using json::Json;

// The source names listed here are those of kUpgradeSources. The schema's enum carries the same
// list, and OneOf clears any other value in the answer.
const std::string_view kUpgradesSection =
    R"section(
Plan gear upgrades.
From the snapshot's gear (slot ids: 1 head, 2 neck, 3 shoulder, 5 chest, 6 waist, 7 legs, 8 feet, 9 wrist, 10 hands, 11-12 finger, 13-14 trinket, 15 back, 16 main hand, 17 off hand or held-in-off-hand, 18 ranged, wand or relic) pick the 4 to 6 slots where an upgrade would help most (empty, far below the level, low quality, wrong stats for the class and spec).
For each slot give up to 3 options, best first, that the player can realistically get in the next few levels, by source:
- bags: already in bagUpgrades;
- quest: a reward of a log or nearby quest; "where" is the quest, who starts it and where, as "Quest Name - Giver Name, Zone (x, y)" with map coordinates when known; only when it is not already in questRewards, which the app shows itself;
- dungeon: a drop from a level-fitting dungeon, naming the boss when known;
- auction: a common world-drop or crafted item usually on the Auction House, with a rough cost only when auctionHouse prices are present;
- craft: makeable with the player's own professions at or near their current skill, naming the skill needed;
- vendor or drop: only well-known, reliable sources.
Only items the class can use (armor type, weapon types, relics for paladins, shamans and druids in slot 18) with stats that suit the character's talent build. Only real Classic items known with confidence, with their required level; write "probably" in "note" when unsure. Prefer options at or below the player's level plus 3.
"item" is only the item's name or a short description (such as "Any green Strength cloak"), never a question, a doubt or a verdict. Leave unusable or unfitting items out instead of writing "not usable" or "not applicable".
"why" says in under 80 characters what is wrong with the current item.
"summary" is one sentence: the single best upgrade to chase first.
Respond with JSON only. Plain text only: no markdown.
)section";

const std::string& UpgradesSystemPrompt() {
  // Built on the first call; a function-local static is initialized once even under concurrent
  // calls, and the returned reference stays valid for the program's life.
  static const std::string prompt = std::string(kCoachPrompt) + std::string(kUpgradesSection);
  return prompt;
}

Json upgradesSchema() {
  using namespace schema;
  // Every level goes through ObjectOf, so the option, the slot and the top object each require all
  // their members and allow no others. The model must send empty strings or zero rather than leave
  // a field out.
  Json option = ObjectOf(Json{{"item", String()},
                              {"source", StringEnum(kUpgradeSources)},
                              {"where", String()},
                              {"level", Integer()},
                              {"note", String()}});
  Json slot = ObjectOf(Json{{"slot", Integer()}, {"why", String()}, {"options", ArrayOf(std::move(option))}});
  return ObjectOf(Json{{"summary", String()}, {"slots", ArrayOf(std::move(slot))}});
}

std::string UpgradesMessage(const contract::Snapshot& snapshot) {
  return "Game snapshot:\n" + StateText(snapshot);
}

namespace {

// Matched as lowercase substrings anywhere in the item, so "NOT USABLE" or "n/a" drops it. The
// note is checked against its own shorter list.
constexpr std::array<std::string_view, 8> kItemDisqualifiers = {
    "not usable", "unusable", "not applicable", "n/a", "can't use", "cannot use", "can not use",
    "not suitable"};
constexpr std::array<std::string_view, 3> kNoteDisqualifiers = {"not usable", "not applicable",
                                                                 "unusable"};
constexpr size_t kMaxOptions = 3;
constexpr size_t kMaxSlots = 8;
// Passed to Clean as the length, so the disqualifying words are searched in the full text before
// the later cut to 80 or 160 bytes.
constexpr size_t kUncut = std::numeric_limits<size_t>::max();

template <size_t N>
bool ContainsAny(const std::string& lower, const std::array<std::string_view, N>& words) {
  for (std::string_view word : words) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// The option cleaned, or an empty item when it must be dropped. The words
// are looked for in the whole text, before it is cut to its room.
UpgradeOption CleanOption(const UpgradeOption& option) {
  const std::string item = contract::Clean(option.item, kUncut);
  const std::string note = contract::Clean(option.note, kUncut);
  const std::string item_lower = ascii_lower(item);
  // A question mark marks the item as doubtful unless the item also says "probably": "Kodo Cloak?"
  // is dropped, while "Probably Kodo Cloak?" is kept.
  const bool doubtful = item.find('?') != std::string::npos &&
                        item_lower.find("probably") == std::string::npos;
  if (item.empty() || doubtful || ContainsAny(item_lower, kItemDisqualifiers) ||
      ContainsAny(ascii_lower(note), kNoteDisqualifiers)) {
    return {};
  }
  // Levels outside 0 to 80, such as 95 or -1, become 0, the value meaning unknown.
  const bool level_known = option.level >= 0 && option.level <= 80;
  // The item already checked uncut is now cut to 80 bytes. A source not in kUpgradeSources is
  // cleared to "".
  return UpgradeOption{contract::Clean(item, 80), OneOf(option.source, kUpgradeSources), contract::Clean(option.where, 160),
                       level_known ? option.level : 0, contract::Clean(note, 160)};
}

}  // namespace

kv::advisor::UpgradePaths CleanUpgradePaths(kv::advisor::UpgradePaths paths) {
  kv::advisor::UpgradePaths clean;
  clean.summary = contract::Clean(paths.summary, 240);
  for (const SlotUpgrade& slot : paths.slots) {
    // The cap counts kept slots only, so rejected slots take no room. With slots 0 and 20 followed
    // by 1 to 19, the kept slots are 1 through 8.
    if (clean.slots.size() == kMaxSlots) break;
    // A slot id outside 1 to 19 skips the whole slot, options included.
    if (slot.slot < 1 || slot.slot > 19) continue;
    SlotUpgrade kept{slot.slot, contract::Clean(slot.why, 140), {}};
    for (const UpgradeOption& option : slot.options) {
      // Options after the third kept one are never looked at; a dropped option does not use up one
      // of the three places.
      if (kept.options.size() == kMaxOptions) break;
      if (UpgradeOption cleaned = CleanOption(option); !cleaned.item.empty()) {
        kept.options.push_back(std::move(cleaned));
      }
    }
    // A slot whose options were all dropped is left out, so every kept slot has at least one
    // option.
    if (!kept.options.empty()) clean.slots.push_back(std::move(kept));
  }
  return clean;
}

Result<kv::advisor::UpgradePaths> ParseUpgradePaths(std::string_view text) {
  // A failure here is already the kIncomplete user error and is passed on as it is.
  auto paths = ParseStructured<kv::advisor::UpgradePaths>(text);
  if (!paths) return paths.error();
  return CleanUpgradePaths(std::move(*paths));
}

}  // namespace kv::advisor
