/*
 * Makes the current snapshot by copying the saved one and writing the live chat-log progress over
 * the copy, so the shared input snapshot itself is never changed.
 */
#include "engine/overlay.h"

namespace kv::engine {

std::shared_ptr<const contract::Snapshot> WithLive(
    std::shared_ptr<const contract::Snapshot> snapshot, const std::optional<chatlog::Live>& live) {
  if (!snapshot || !live || live->since != snapshot->savedAt) return snapshot;
  auto current = std::make_shared<contract::Snapshot>(*snapshot);
  contract::SinceSave since;
  // Read from the saved snapshot before the live level overwrites the copy's level below.
  since.savedLevel = snapshot->character.level;
  since.xpGained = live->xpGained;
  since.kills = live->kills;
  since.questsTurnedIn = live->questsDone;
  since.questsAccepted = live->accepted;
  since.zoneNow = live->zone;
  current->sinceSave = std::move(since);
  current->character.level = live->level;
  current->character.xp = live->xp;
  current->character.xpMax = live->xpMax;
  current->character.rested = live->rested;
  // An empty live zone keeps the saved location, while a new zone resets every other location
  // field to its default.
  if (!live->zone.empty() && live->zone != snapshot->location.zone) {
    current->location = contract::Location{};
    current->location.zone = live->zone;
  }
  return current;
}

}  // namespace kv::engine
