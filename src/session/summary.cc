/*
 * Builds the Summary of the newest play session. The latest Snapshot is recorded into a copy of
 * the history, and the points back to the first gap longer than kSessionGapSeconds form the
 * session. Figures come from its first and last points and from each adjacent pair. An addon
 * session with positive minutes replaces the time and experience, and where present the start
 * level and money. Zones, quests and kills are filled last.
 */
#include "session/summary.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "session/saturating.h"

namespace kv::session {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

void AddOnce(std::vector<std::string>& list, const std::string& text) {
  if (!Contains(list, text)) list.push_back(text);
}

// Quests of `from` that are gone from the log at `to`: turned in when they
// were complete, otherwise abandoned (or failed). Untitled ones are ignored.
void QuestsGone(const Point& from, const Point& to, std::vector<std::string>& turned_in,
                std::vector<std::string>& left_log) {
  // A quest counts as still there only by id, so a new quest with the same title does not keep a
  // dropped one alive.
  for (const QuestRef& quest : from.quests) {
    if (quest.title.empty()) continue;
    const bool still_there = std::any_of(to.quests.begin(), to.quests.end(),
                                         [&](const QuestRef& q) { return q.id == quest.id; });
    if (still_there) continue;
    AddOnce(quest.complete ? turned_in : left_log, quest.title);
  }
}

}  // namespace

bool Summary::Enough() const {
  return minutes >= 10 && (xpGained > 0 || moneyGained != 0 || !questsTurnedIn.empty());
}

Summary Current(std::span<const Point> history, const contract::Snapshot& snapshot) {
  const std::vector<Point> points =
      Record(std::vector<Point>(history.begin(), history.end()), snapshot);
  Summary summary;
  if (points.empty()) return summary;

  size_t first = points.size() - 1;
  while (first > 0 && SubSat(points[first].at, points[first - 1].at) <= kSessionGapSeconds) --first;
  const std::span<const Point> session(points.begin() + static_cast<ptrdiff_t>(first), points.end());
  const Point& start = session.front();
  const Point& last = session.back();

  summary.start = start.at;
  summary.end = last.at;
  summary.startLevel = start.level;
  summary.endLevel = last.level;
  summary.moneyGained = SubSat(last.money, start.money);
  summary.saves = static_cast<int>(session.size());
  summary.planXPPerHour = snapshot.plan.xpPerHour;
  summary.minutes = static_cast<double>(SubSat(last.at, start.at)) / 60;
  summary.source = "saves";
  for (size_t i = 1; i < session.size(); ++i) {
    // Sums each adjacent pair through XPGained, so a drop between two saves adds 0 instead of
    // subtracting.
    summary.xpGained = AddSat(summary.xpGained, XPGained(session[i - 1], session[i]));
  }

  // The addon counts play time itself (it knows about logouts and idle
  // time), so its totals are better than the gaps between saves.
  if (snapshot.session && snapshot.session->minutes > 0) {
    const contract::Session& addon = *snapshot.session;
    summary.source = "addon";
    summary.minutes = addon.minutes;
    summary.xpGained = addon.xpGained;
    // The 1e18 cap keeps the cast to int64 in range. The cast cuts fractions, so 0.01 minutes
    // starts at the last save.
    const double seconds = std::min(addon.minutes * 60, 1e18);
    summary.start = SubSat(last.at, static_cast<int64_t>(seconds));
    if (addon.startLevel > 0) summary.startLevel = addon.startLevel;
    // The addon's start money counts when it is positive, or when money is now 0, so spending down
    // to 0 shows. Otherwise the history's change stands: with start 0 and 9000 now, the history's
    // 4000 is kept.
    if (addon.startMoney > 0 || last.money == 0) {
      summary.moneyGained = SubSat(last.money, addon.startMoney);
    }
  }

  if (summary.minutes > 0) {
    // For example, 2000 xp over 40 minutes gives 3000 per hour. std::round takes halves away from
    // zero.
    summary.xpPerHour = std::round(static_cast<double>(summary.xpGained) / summary.minutes * 60);
  }

  for (const Point& point : session) {
    // An entry is added only when the zone differs from the last one listed, and empty zones are
    // skipped. So A, A, empty, B, A lists A, B, A.
    if (!point.zone.empty() && (summary.zones.empty() || summary.zones.back() != point.zone)) {
      summary.zones.push_back(point.zone);
    }
  }

  for (size_t i = 1; i < session.size(); ++i) {
    QuestsGone(session[i - 1], session[i], summary.questsTurnedIn, summary.questsLeftLog);
  }
  // Dropped quests are sorted, but turned-in ones keep the order found. The chat log's turned-in
  // titles are then added after them, once each.
  std::sort(summary.questsLeftLog.begin(), summary.questsLeftLog.end());
  if (snapshot.sinceSave) {
    for (const std::string& title : snapshot.sinceSave->questsTurnedIn) {
      AddOnce(summary.questsTurnedIn, title);
    }
  }

  if (snapshot.kills && snapshot.kills->session) {
    summary.kills = snapshot.kills->session->kills;
    summary.killXP = snapshot.kills->session->killXP;
  }
  return summary;
}

}  // namespace kv::session
