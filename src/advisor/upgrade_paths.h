// Upgrade paths: where to get better gear for a character's weakest slots.
// The record the model answers with, its schema, the task section of its
// prompt, its user text and the clean-up of the answer, and UpgradePlanner,
// the capability of providers that can plan them. Pure functions and
// constants, safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/json_record.h"
#include "base/result.h"
#include "contract/snapshot.h"

namespace kv::advisor {

inline constexpr std::array<std::string_view, 7> kUpgradeSources = {
    "bags", "quest", "dungeon", "auction", "craft", "vendor", "drop"};

struct UpgradeOption {
  std::string item;
  std::string source;  // one of kUpgradeSources, or ""
  std::string where;
  int64_t level = 0;   // required level; 0 when unknown
  std::string note;
};
KV_JSON_FIELDS(UpgradeOption,
    json::Field("item", &UpgradeOption::item),
    json::Field("source", &UpgradeOption::source),
    json::Field("where", &UpgradeOption::where),
    json::Field("level", &UpgradeOption::level),
    json::Field("note", &UpgradeOption::note))

struct SlotUpgrade {
  int64_t slot = 0;  // equipment slot id, 1 to 19
  std::string why;
  std::vector<UpgradeOption> options;
};
KV_JSON_FIELDS(SlotUpgrade,
    json::Field("slot", &SlotUpgrade::slot),
    json::Field("why", &SlotUpgrade::why),
    json::Field("options", &SlotUpgrade::options))

struct UpgradePaths {
  std::string summary;
  std::vector<SlotUpgrade> slots;
};
KV_JSON_FIELDS(UpgradePaths,
    json::Field("summary", &UpgradePaths::summary),
    json::Field("slots", &UpgradePaths::slots))

class UpgradePlanner {
 public:
  virtual ~UpgradePlanner() = default;
  // Cleaned upgrade paths for the gear in `snapshot`.
  virtual Result<kv::advisor::UpgradePaths> UpgradePaths(
      const Context& ctx, const contract::Snapshot& snapshot) const = 0;
};

// The task section that follows the coaching text.
extern const std::string_view kUpgradesSection;
// kCoachPrompt followed by kUpgradesSection.
const std::string& UpgradesSystemPrompt();
// The schema named "upgrades".
json::Json upgradesSchema();
// "Game snapshot:\n" and the game state text.
std::string UpgradesMessage(const contract::Snapshot& snapshot);

// Cleans upgrade paths for showing: slots outside 1-19, doubtful or
// unusable options and slots left without options dropped, texts cut to
// their room, a source outside its list cleared, at most 3 options per
// slot and 8 slots kept.
kv::advisor::UpgradePaths CleanUpgradePaths(kv::advisor::UpgradePaths paths);
// Reads and cleans the model's answer; a bad answer fails with kIncomplete.
Result<kv::advisor::UpgradePaths> ParseUpgradePaths(std::string_view text);

}  // namespace kv::advisor
