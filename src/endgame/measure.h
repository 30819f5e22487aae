// Measure: the facts of one max-level feature, taken from the character's
// latest Snapshot, its save history, the other synced characters and its
// gold goal. What the card shows and what the AI plan is told to trust.
// Pure functions, safe from any thread.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "contract/snapshot.h"
#include "endgame/facts.h"
#include "session/history.h"

namespace kv::endgame {

// Why most features wait for a newer addon.
inline constexpr std::string_view kUpdateAddon =
    "Update the Wayloom addon (0.9.0 or newer) and /reload so it can track level 60 play.";
inline constexpr std::string_view kNoSnapshotYet =
    "Sync from the game first so Wayloom knows your character.";

// Everything a measure reads.
struct Input {
  const contract::Snapshot* snapshot = nullptr;  // none before the first sync
  std::span<const session::Point> history;
  std::vector<std::shared_ptr<const contract::Snapshot>> others;  // the other characters
  std::optional<Goal> goal;
  int64_t now = 0;  // Unix seconds
};

Facts Measure(std::string_view feature, const Input& input);

// Whether two instance names mean the same instance: equal, or one holds the
// other, without regard to case. A blank name matches nothing.
bool sameInstance(std::string_view a, std::string_view b);

}  // namespace kv::endgame
