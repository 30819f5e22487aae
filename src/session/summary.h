// Summary: the current play session of one character, derived on demand from
// its save history and the latest Snapshot (how long, levels and experience,
// money, zones, quests turned in or dropped). Never stored. Plain value and
// pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "contract/snapshot.h"
#include "session/history.h"

namespace kv::session {

// A longer gap between two saves ends a session.
inline constexpr int64_t kSessionGapSeconds = 45 * 60;

struct Summary {
  int64_t start = 0;  // Unix seconds
  int64_t end = 0;    // the last save of the session
  double minutes = 0;
  json::Int startLevel = 0;
  json::Int endLevel = 0;
  int64_t xpGained = 0;
  double xpPerHour = 0;  // a whole number
  int64_t planXPPerHour = 0;  // the route plan's expected rate
  int64_t moneyGained = 0;    // copper, negative when money was spent
  std::vector<std::string> zones;           // in the order visited
  std::vector<std::string> questsTurnedIn;  // in the order found
  std::vector<std::string> questsLeftLog;   // dropped unfinished, sorted
  int saves = 0;
  json::Int kills = 0;  // as the addon counted them
  int64_t killXP = 0;
  std::string source;  // "saves" or "addon"; empty without any save

  // Worth showing or reviewing: at least 10 minutes with some experience,
  // money change or quest turned in.
  bool Enough() const;
};
KV_JSON_FIELDS(Summary,
    json::Field("start", &Summary::start),
    json::Field("end", &Summary::end),
    json::Field("minutes", &Summary::minutes),
    json::Field("startLevel", &Summary::startLevel),
    json::Field("endLevel", &Summary::endLevel),
    json::Field("xpGained", &Summary::xpGained),
    json::Field("xpPerHour", &Summary::xpPerHour),
    json::Field("planXPPerHour", &Summary::planXPPerHour, json::kOmitEmpty),
    json::Field("moneyGained", &Summary::moneyGained),
    json::Field("zones", &Summary::zones, json::kOmitEmpty),
    json::Field("questsTurnedIn", &Summary::questsTurnedIn, json::kOmitEmpty),
    json::Field("questsLeftLog", &Summary::questsLeftLog, json::kOmitEmpty),
    json::Field("saves", &Summary::saves),
    json::Field("kills", &Summary::kills, json::kOmitEmpty),
    json::Field("killXP", &Summary::killXP, json::kOmitEmpty),
    json::Field("source", &Summary::source))

// The session that ends with the newest save. `snapshot` is the latest one,
// with the chat log's live values laid over it when they build on it; it is
// recorded into a copy of `history` first, so a save the engine has not
// recorded yet still counts. The addon's own session totals win over the
// history's when the Snapshot carries them.
Summary Current(std::span<const Point> history, const contract::Snapshot& snapshot);

}  // namespace kv::session
