// issueDetails: what a problem report tells about the program and the game
// to help reproduce a problem, built from the watched characters and the
// activity log, scrubbed of personal details. The player sees exactly this
// before sending. Plain records; IssueDetailsFor is pure.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "base/time_text.h"
#include "contract/snapshot.h"
#include "contribute/known_character.h"
#include "contribute/scrubber.h"

namespace kv::contribute {

struct issueGame {
  std::string flavor;
  json::Int level = 0;
  std::string class_;
  std::string race;
  std::string faction;
  std::string zone;
  std::string subzone;
  double x = 0;
  double y = 0;
  std::string mode;
  std::vector<std::string> steps;
  std::vector<std::string> quests;
  std::vector<std::string> problems;
  int64_t savedAt = 0;
};
KV_JSON_FIELDS(issueGame,
    json::Field("flavor", &issueGame::flavor, json::kOmitEmpty),
    json::Field("level", &issueGame::level, json::kOmitEmpty),
    json::Field("class", &issueGame::class_, json::kOmitEmpty),
    json::Field("race", &issueGame::race, json::kOmitEmpty),
    json::Field("faction", &issueGame::faction, json::kOmitEmpty),
    json::Field("zone", &issueGame::zone, json::kOmitEmpty),
    json::Field("subzone", &issueGame::subzone, json::kOmitEmpty),
    json::Field("x", &issueGame::x, json::kOmitEmpty),
    json::Field("y", &issueGame::y, json::kOmitEmpty),
    json::Field("mode", &issueGame::mode, json::kOmitEmpty),
    json::Field("steps", &issueGame::steps, json::kOmitEmpty),
    json::Field("quests", &issueGame::quests, json::kOmitEmpty),
    json::Field("problems", &issueGame::problems, json::kOmitEmpty),
    json::Field("savedAt", &issueGame::savedAt, json::kOmitEmpty))

struct issueDetails {
  std::string app;
  std::string addon;
  std::string os;
  std::optional<issueGame> game;
  std::optional<contract::IssueNote> inGame;
  std::vector<std::string> log;
  std::map<std::string, std::string> extra;
};
KV_JSON_FIELDS(issueDetails,
    json::Field("app", &issueDetails::app),
    json::Field("addon", &issueDetails::addon, json::kOmitEmpty),
    json::Field("os", &issueDetails::os),
    json::Field("game", &issueDetails::game, json::kOmitEmpty),
    json::Field("inGame", &issueDetails::inGame, json::kOmitEmpty),
    json::Field("log", &issueDetails::log, json::kOmitEmpty),
    json::Field("extra", &issueDetails::extra, json::kOmitEmpty))

// One activity-log line as the details need it.
struct LoggedLine {
  SystemTime time;
  std::string text;
};

struct IssueInputs {
  std::string app;                          // program version
  std::string addon;                        // installed addon version of the first flavour with one
  std::string aiProvider;                   // the setting
  int64_t issueSentAt = 0;                  // the setting
  std::vector<KnownCharacter> characters;   // the engine's, in its order
  std::vector<LoggedLine> log;              // the activity log, oldest first
  ScrubInput scrub;                         // names are added from the characters
};

// The activity-log lines a report carries.
inline constexpr size_t kIssueLogLines = 25;

// The details for the character `key` ("" for the first, unknown for none).
issueDetails IssueDetailsFor(const IssueInputs& inputs, const std::string& key);

// The scrubber for those inputs: its texts and every character's names,
// realms, accounts and file paths.
Scrubber IssueScrubber(const IssueInputs& inputs);

// The SHA-256 of the details as JSON, in hexadecimal: what a preview showed,
// for the send to compare against.
std::string Digest(const issueDetails& details);

// The AI connection as the report names it.
std::string AIConnection(const std::string& ai_provider);

}  // namespace kv::contribute
