#include "session/history.h"

#include <utility>

#include "session/saturating.h"

namespace kv::session {

std::vector<Point> Record(std::vector<Point> history, int64_t at, json::Int level, int64_t xp,
                          int64_t xpMax, int64_t money, std::string zone,
                          std::vector<QuestRef> quests) {
  if (at == 0 || level == 0) return history;
  Point point{at, level, xp, xpMax, money, std::move(zone), std::move(quests)};
  if (!history.empty()) {
    Point& last = history.back();
    if (last.at > at) return history;
    if (last.at == at) {
      // The same save read again, perhaps with live values laid over it.
      last = std::move(point);
      return history;
    }
  }
  history.push_back(std::move(point));
  size_t drop = 0;
  while (drop < history.size() && SubSat(at, history[drop].at) > kHistorySeconds) ++drop;
  if (history.size() - drop > kHistoryPoints) drop = history.size() - kHistoryPoints;
  history.erase(history.begin(), history.begin() + static_cast<ptrdiff_t>(drop));
  return history;
}

std::vector<Point> Record(std::vector<Point> history, const contract::Snapshot& snapshot) {
  const contract::Character& character = snapshot.character;
  return Record(std::move(history), snapshot.savedAt, character.level, character.xp,
                character.xpMax, character.money, snapshot.location.zone,
                QuestRefs(snapshot.quests));
}

std::vector<QuestRef> QuestRefs(std::span<const contract::Quest> quests) {
  std::vector<QuestRef> refs;
  refs.reserve(quests.size());
  for (const contract::Quest& quest : quests) refs.push_back({quest.id, quest.title, quest.complete});
  return refs;
}

int64_t XPGained(const Point& from, const Point& to) {
  if (to.level == from.level) return to.xp >= from.xp ? SubSat(to.xp, from.xp) : 0;
  if (to.level < from.level) return 0;
  // Only the level-up itself is seen: the rest of the old level, then the
  // new level's experience.
  const int64_t rest = SubSat(from.xpMax, from.xp);
  return AddSat(rest > 0 ? rest : 0, to.xp);
}

}  // namespace kv::session
