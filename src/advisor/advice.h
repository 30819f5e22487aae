// The advice request both protocols share: the coaching prompt every AI call
// starts with, the advice section, the advice JSON schema, the user message,
// and the reading of the model's reply into an Inbox. Pure functions and
// constants, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "contract/inbox.h"
#include "contract/snapshot.h"

namespace kv::advisor {

// Shared by every AI call.
inline constexpr int kMaxOutputTokens = 16000;
inline constexpr size_t kMaxErrorBody = 64 << 10;  // error bodies read at most
inline constexpr size_t kMaxReplyBody = 8 << 20;   // reply bodies read at most

// The user sentences of failed answers.
inline constexpr std::string_view kDeclined =
    "The AI declined this request. Rephrase the question and try again.";
inline constexpr std::string_view kCutOff = "The AI's answer was cut off. Try again.";
inline constexpr std::string_view kIncomplete = "The AI's answer was incomplete. Try again.";
inline constexpr std::string_view kTooSlow = "The AI took too long to answer. Try again.";

// The coaching text every system prompt starts with.
extern const std::string_view kCoachPrompt;
// The task section of advice requests.
extern const std::string_view kAdviceSection;
// kCoachPrompt followed by kAdviceSection.
const std::string& AdviceSystemPrompt();

// The JSON schema of the advice reply.
json::Json adviceSchema();

// The user message of an advice request: the game state and, when the
// player typed one, the question.
std::string adviseMessage(const contract::Snapshot& snapshot);

// The reply the advice schema describes.
struct AdviceReply {
  std::string headline;
  std::vector<contract::Step> steps;
  std::vector<contract::Tip> tips;
  std::vector<contract::Skip> skips;
  std::string answer;
};
KV_JSON_FIELDS(AdviceReply,
    json::Field("headline", &AdviceReply::headline),
    json::Field("steps", &AdviceReply::steps),
    json::Field("tips", &AdviceReply::tips),
    json::Field("skips", &AdviceReply::skips),
    json::Field("answer", &AdviceReply::answer))

// Reads `text` as a whole JSON advice object; JSON inside prose or a cut-off
// object fails with the user sentence kIncomplete.
Result<AdviceReply> ParseAdvice(std::string_view text);

// The Inbox a reply gives: headline, steps, tips and skips as they are, and
// the answer with the snapshot's question when the answer is not empty. The
// advice cycle fills in the rest.
contract::Inbox InboxFromAdvice(AdviceReply reply, const contract::Snapshot& snapshot);

}  // namespace kv::advisor
