// The chat log's line parser: recognises the few system messages that tell
// progress (level reached, experience, quests accepted and completed, money,
// zone changes) in one line of Logs/WoWChatLog.txt, and reads money texts.
// Pure functions over compiled patterns; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time_text.h"

namespace kv::chatlog {

enum class EventKind : int {
  kLevel = 1,           // N = the new level
  kExperience = 2,      // N = amount, Rested = rested bonus in it, Kill, Text = place discovered
  kQuestCompleted = 3,  // Text = quest title
  kQuestAccepted = 4,   // Text = quest title
  kMoney = 5,           // N = copper
  kZone = 6,            // Text = zone name
};

// One recognised message.
struct Event {
  SystemTime At{};  // when the line was written, millisecond precision
  EventKind Kind = EventKind::kLevel;
  int64_t N = 0;
  int64_t Rested = 0;
  std::string Text;
  bool Kill = false;

  friend bool operator==(const Event&, const Event&) = default;
};

// The event one log line tells, or nothing. The line's month/day and time
// are placed in the year of `now` in `zone`, or the year before when that
// would lie more than 48 hours after `now` (lines written before New Year).
std::optional<Event> Parse(std::string_view line, SystemTime now, Zone zone);

// The copper in a money text: every "<n> Gold|Silver|Copper" summed
// ("3 Silver, 25 Copper" is 325).
int64_t coins(std::string_view text);

}  // namespace kv::chatlog
