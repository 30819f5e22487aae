// The save history of one character: one Point per save the engine read,
// oldest first, strictly increasing in time, at most 300 points and 14 days.
// The engine owns one history per character and persists it with its state.
// Plain values and pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "contract/snapshot.h"

namespace kv::session {

// The history never reaches further back than this before its newest point.
inline constexpr int64_t kHistorySeconds = 14 * 24 * 60 * 60;
inline constexpr size_t kHistoryPoints = 300;

// A quest in the log at one save.
struct QuestRef {
  json::Int id = 0;
  std::string title;
  bool complete = false;  // objectives done, ready to turn in

  friend bool operator==(const QuestRef&, const QuestRef&) = default;
};
KV_JSON_FIELDS(QuestRef,
    json::Field("id", &QuestRef::id),
    json::Field("title", &QuestRef::title),
    json::Field("complete", &QuestRef::complete, json::kOmitEmpty))

// One save of the character.
struct Point {
  int64_t at = 0;  // the Snapshot's savedAt, Unix seconds
  json::Int level = 0;
  int64_t xp = 0;     // into the level
  int64_t xpMax = 0;  // needed for the level
  int64_t money = 0;  // copper
  std::string zone;
  std::vector<QuestRef> quests;  // the quest log, in the Snapshot's order

  friend bool operator==(const Point&, const Point&) = default;
};
KV_JSON_FIELDS(Point,
    json::Field("at", &Point::at),
    json::Field("level", &Point::level),
    json::Field("xp", &Point::xp),
    json::Field("xpMax", &Point::xpMax),
    json::Field("money", &Point::money),
    json::Field("zone", &Point::zone, json::kOmitEmpty),
    json::Field("quests", &Point::quests, json::kOmitEmpty))

// Adds one save. A save without a time or a level, or older than the last
// point, leaves the history as it is; one in the same second as the last
// point replaces it. A new point trims the front to 14 days before it and
// to the newest 300 points.
std::vector<Point> Record(std::vector<Point> history, int64_t at, json::Int level, int64_t xp,
                          int64_t xpMax, int64_t money, std::string zone,
                          std::vector<QuestRef> quests);

// Record with the Snapshot's save time, character level, experience,
// experience needed, money, zone and quest log.
std::vector<Point> Record(std::vector<Point> history, const contract::Snapshot& snapshot);

// The quest log as the history keeps it.
std::vector<QuestRef> QuestRefs(std::span<const contract::Quest> quests);

// Experience gained from save `from` to the next save `to`: the rise within
// the same level; across a level-up, what was left of `from`'s level plus
// `to`'s experience; 0 when the level or the experience fell.
int64_t XPGained(const Point& from, const Point& to);

}  // namespace kv::session
