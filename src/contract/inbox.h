// Inbox: the companion's advice for one character as the addon reads it
// (headline, steps, tips, quests to drop, an answer), and Sanitize, which
// cleans and caps it for the in-game panel. Plain values; Sanitize is a pure
// function of its arguments, safe from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"
#include "contract/snapshot.h"

namespace kv::contract {

inline constexpr std::array<std::string_view, 8> kStepKinds = {
    "pickup", "objective", "turnin", "travel", "train", "vendor", "farm", "other"};
inline constexpr std::array<std::string_view, 5> kTipKinds = {
    "route", "gear", "farm", "safety", "general"};

// What the in-game panel has room for. Text limits are bytes of UTF-8.
inline constexpr size_t kErrorMax = 240;
inline constexpr size_t kSourceMax = 60;
inline constexpr size_t kHeadlineMax = 160;
inline constexpr size_t kStepTextMax = 240;  // also the step detail
inline constexpr size_t kMaxSteps = 8;
inline constexpr size_t kMaxStepQuestIDs = 6;
inline constexpr size_t kTipTextMax = 240;
inline constexpr size_t kMaxTips = 5;
inline constexpr size_t kSkipTitleMax = 80;
inline constexpr size_t kSkipReasonMax = 240;
inline constexpr size_t kMaxSkips = 6;
inline constexpr size_t kAnswerTextMax = 900;
inline constexpr size_t kAnswerQuestionMax = 240;

struct Step {
  std::string kind;  // one of kStepKinds
  std::string text;
  std::string detail;
  std::vector<json::Int> questIDs;  // the quests this step is about
};
KV_JSON_FIELDS(Step,
    json::Field("kind", &Step::kind),
    json::Field("text", &Step::text),
    json::Field("detail", &Step::detail, json::kOmitEmpty),
    json::Field("questIDs", &Step::questIDs, json::kOmitEmpty))

struct Tip {
  std::string kind;  // one of kTipKinds
  std::string text;
};
KV_JSON_FIELDS(Tip,
    json::Field("kind", &Tip::kind),
    json::Field("text", &Tip::text))

// A quest worth dropping.
struct Skip {
  json::Int questID = 0;
  std::string title;
  std::string reason;
};
KV_JSON_FIELDS(Skip,
    json::Field("questID", &Skip::questID),
    json::Field("title", &Skip::title, json::kOmitEmpty),
    json::Field("reason", &Skip::reason, json::kOmitEmpty))

// The answer to the player's question.
struct Answer {
  std::string question;
  std::string text;
};
KV_JSON_FIELDS(Answer,
    json::Field("question", &Answer::question, json::kOmitEmpty),
    json::Field("text", &Answer::text))

struct Inbox {
  json::Int contract = kContract;
  std::string character;     // "Name-Realm"
  json::Int basedOnSeq = 0;  // the snapshot requestSeq this answers
  int64_t generatedAt = 0;   // seconds since 1970
  json::Int latency = 0;     // current estimate of seconds per advice
  std::string source;        // the provider's display name, or "Chat"
  std::string status;        // "ok" or "error"
  std::string error;         // a sentence for the player with "error"
  std::string headline;
  std::vector<Step> steps;
  std::vector<Tip> tips;
  std::vector<Skip> skips;
  std::optional<Answer> answer;
};
KV_JSON_FIELDS(Inbox,
    json::Field("contract", &Inbox::contract),
    json::Field("character", &Inbox::character),
    json::Field("basedOnSeq", &Inbox::basedOnSeq),
    json::Field("generatedAt", &Inbox::generatedAt),
    json::Field("latency", &Inbox::latency, json::kOmitEmpty),
    json::Field("source", &Inbox::source, json::kOmitEmpty),
    json::Field("status", &Inbox::status),
    json::Field("error", &Inbox::error, json::kOmitEmpty),
    json::Field("headline", &Inbox::headline, json::kOmitEmpty),
    json::Field("steps", &Inbox::steps),
    json::Field("tips", &Inbox::tips),
    json::Field("skips", &Inbox::skips),
    json::Field("answer", &Inbox::answer, json::kOmitEmpty))

// The quest ids advice may mention: those of the snapshot's quest log and
// pickups.
std::set<json::Int> KnownQuestIDs(const Snapshot& snapshot);

// Cleans and caps `inbox` in place for the in-game panel: contract 1, status
// "ok" unless exactly "error", every text cleaned to its limit, empty steps
// and tips dropped, unknown kinds replaced, quest ids and skips limited to
// `known` quests, lists capped, an empty answer removed. Never fails.
void Sanitize(Inbox& inbox, const std::set<json::Int>& known);

}  // namespace kv::contract
