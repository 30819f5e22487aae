// The character check-up: what most holds a character back, as findings with
// actions. The record the model answers with, its schema, the task section
// of its prompt, its user text and the clean-up of the answer, and Reviewer,
// the capability of providers that can do one. Pure functions and constants,
// safe from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/json_record.h"
#include "base/result.h"
#include "contract/snapshot.h"

namespace kv::advisor {

inline constexpr std::array<std::string_view, 9> kFindingAreas = {
    "gear", "talents", "skills", "professions", "pace", "route", "gold", "bags", "safety"};
inline constexpr std::array<std::string_view, 3> kImpacts = {"high", "medium", "low"};

struct Finding {
  std::string area;    // one of kFindingAreas, or "" when the model strayed
  std::string impact;  // one of kImpacts, or ""
  std::string finding;
  std::string action;
};
KV_JSON_FIELDS(Finding,
    json::Field("area", &Finding::area),
    json::Field("impact", &Finding::impact),
    json::Field("finding", &Finding::finding),
    json::Field("action", &Finding::action))

struct Review {
  std::string summary;
  std::vector<Finding> findings;
};
KV_JSON_FIELDS(Review,
    json::Field("summary", &Review::summary),
    json::Field("findings", &Review::findings))

class Reviewer {
 public:
  virtual ~Reviewer() = default;
  // A cleaned check-up of the character in `snapshot`.
  virtual Result<kv::advisor::Review> Review(const Context& ctx,
                                             const contract::Snapshot& snapshot) const = 0;
};

// The task section that follows the coaching text.
extern const std::string_view kCheckupSection;
// kCoachPrompt followed by kCheckupSection.
const std::string& CheckupSystemPrompt();
// The schema named "review".
json::Json reviewSchema();
// "Game snapshot:\n" and the game state text.
std::string CheckupMessage(const contract::Snapshot& snapshot);

// Cleans a check-up for showing: texts cut to their room, empty findings
// dropped, at most 8 kept, an area or impact outside its list cleared.
kv::advisor::Review CleanReview(kv::advisor::Review review);
// Reads and cleans the model's answer; a bad answer fails with kIncomplete.
Result<kv::advisor::Review> ParseReview(std::string_view text);

}  // namespace kv::advisor
