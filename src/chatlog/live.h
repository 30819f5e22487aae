// Live: the progress a character made since its last save, folded from the
// chat log's events and laid over the saved character on the dashboard.
// Plain value; Apply is a pure function, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "chatlog/line_parser.h"

namespace kv::chatlog {

struct Live {
  int64_t since = 0;      // Unix seconds of the save the overlay builds on
  int64_t lastEvent = 0;  // Unix seconds of the last event folded in
  json::Int level = 0;
  int64_t xp = 0;         // into the current level
  int64_t xpMax = 0;      // needed for the current level
  int64_t rested = 0;     // rested experience left
  int64_t xpGained = 0;
  int kills = 0;
  std::vector<std::string> questsDone;
  std::vector<std::string> accepted;
  int64_t money = 0;      // copper
  std::string zone;
};

KV_JSON_FIELDS(Live,
    json::Field("since", &Live::since),
    json::Field("lastEvent", &Live::lastEvent),
    json::Field("level", &Live::level),
    json::Field("xp", &Live::xp),
    json::Field("xpMax", &Live::xpMax),
    json::Field("rested", &Live::rested),
    json::Field("xpGained", &Live::xpGained),
    json::Field("kills", &Live::kills),
    json::Field("questsDone", &Live::questsDone, json::kOmitEmpty),
    json::Field("accepted", &Live::accepted, json::kOmitEmpty),
    json::Field("money", &Live::money),
    json::Field("zone", &Live::zone, json::kOmitEmpty))

// Folds the events written after `since` (Unix seconds, the save's time)
// over the saved level, experience, experience needed (0 or less: from the
// table) and rested experience. Nothing when no event is newer than the save,
// or when a level event below the saved level shows that the log belongs to
// another character.
std::optional<Live> Apply(int64_t since, json::Int level, int64_t xp, int64_t xpMax,
                          int64_t rested, std::span<const Event> events);

}  // namespace kv::chatlog
