/*
 * Folds parsed events over a character's saved progress. Events not past the save's second are
 * skipped, experience carries over XPForLevel thresholds, quest titles and zone accumulate, and
 * money sums. Apply returns nothing when no event applied, or when a level event falls below the
 * saved level.
 */
#include "chatlog/live.h"

#include <chrono>

#include "chatlog/xp_table.h"

namespace kv::chatlog {
namespace {

// Sums wrap around on absurd figures from a damaged log instead of
// overflowing.
int64_t Add(int64_t a, int64_t b) {
  // Adding as uint64_t makes overflow wrap instead of being undefined: INT64_MAX + INT64_MAX gives
  // -2.
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

int64_t Sub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

}  // namespace

std::optional<Live> Apply(int64_t since, json::Int level, int64_t xp, int64_t xpMax,
                          int64_t rested, std::span<const Event> events) {
  Live live;
  live.since = since;
  live.level = level;
  live.xp = xp;
  live.xpMax = xpMax > 0 ? xpMax : XPForLevel(level);
  live.rested = rested;

  bool applied = false;
  for (const Event& event : events) {
    // Floored to whole seconds, so an event at since plus 0.999 s counts as the save's own second
    // and is skipped.
    const int64_t at = std::chrono::floor<std::chrono::seconds>(event.At).time_since_epoch().count();
    if (at <= since) continue;
    switch (event.Kind) {
      case EventKind::kLevel:
        // This compares with the saved level, not live.level. After a carry from a saved 11 to 12,
        // a level-11 event is ignored, not rejected.
        if (event.N < level) return std::nullopt;
        if (event.N > live.level) {
          live.level = event.N;
          live.xp = 0;
          live.xpMax = XPForLevel(live.level);
        }
        break;
      case EventKind::kExperience:
        if (live.level >= kMaxLevel) break;
        live.xpGained = Add(live.xpGained, event.N);
        live.xp = Add(live.xp, event.N);
        live.rested = Sub(live.rested, event.Rested) > 0 ? Sub(live.rested, event.Rested) : 0;
        // The loop carries the surplus over one level at a time; an xpMax of 0 stops it.
        while (live.xpMax > 0 && live.xp >= live.xpMax && live.level <= kMaxLevel - 1) {
          live.xp = Sub(live.xp, live.xpMax);
          ++live.level;
          live.xpMax = XPForLevel(live.level);
        }
        break;
      case EventKind::kQuestCompleted:
        live.questsDone.push_back(event.Text);
        break;
      case EventKind::kQuestAccepted:
        live.accepted.push_back(event.Text);
        break;
      case EventKind::kMoney:
        live.money = Add(live.money, event.N);
        break;
      case EventKind::kZone:
        live.zone = event.Text;
        break;
    }
    // Counted after the switch, so a kill still counts at the level cap, where its experience is
    // dropped.
    if (event.Kind == EventKind::kExperience && event.Kill) ++live.kills;
    live.lastEvent = at;
    applied = true;
  }
  if (!applied) return std::nullopt;
  return live;
}

}  // namespace kv::chatlog
