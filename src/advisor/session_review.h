// The session review: a grade and lessons for the play session that just
// ended. The record the model answers with, its schema, the task section of
// its prompt, its user text and the clean-up of the answer, and
// SessionReviewer, the capability of providers that can write one. Pure
// functions and constants, safe from any thread.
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

inline constexpr std::array<std::string_view, 5> kGrades = {"A", "B", "C", "D", "F"};

struct NextTip {
  std::string action;
  std::string why;
};
KV_JSON_FIELDS(NextTip,
    json::Field("action", &NextTip::action),
    json::Field("why", &NextTip::why))

struct SessionReport {
  std::string grade;  // one of kGrades
  std::string headline;
  std::vector<std::string> wins;
  std::vector<std::string> timeLost;
  std::vector<NextTip> nextTime;
  std::string shareLine;
};
KV_JSON_FIELDS(SessionReport,
    json::Field("grade", &SessionReport::grade),
    json::Field("headline", &SessionReport::headline),
    json::Field("wins", &SessionReport::wins),
    json::Field("timeLost", &SessionReport::timeLost),
    json::Field("nextTime", &SessionReport::nextTime),
    json::Field("shareLine", &SessionReport::shareLine))

class SessionReviewer {
 public:
  virtual ~SessionReviewer() = default;
  // A cleaned review of the session `session_json` (the session summary as
  // JSON, money in copper) that ended with `snapshot`.
  virtual Result<SessionReport> ReviewSession(const Context& ctx, const contract::Snapshot& snapshot,
                                              std::string_view session_json) const = 0;
};

// The task section that follows the coaching text.
extern const std::string_view kSessionSection;
// kCoachPrompt followed by kSessionSection.
const std::string& SessionSystemPrompt();
// The schema named "session_review".
json::Json sessionReviewSchema();
// "Session:\n", the session with money written as the game shows it, then
// the game state at its end.
std::string SessionMessage(const contract::Snapshot& snapshot, std::string_view session_json);

// Cleans a report for showing: a grade outside A-F becomes "C", texts are
// cut to their room, lists to their counts.
SessionReport CleanSessionReport(SessionReport report);
// Reads and cleans the model's answer; a bad answer fails with kIncomplete.
Result<SessionReport> ParseSessionReport(std::string_view text);

}  // namespace kv::advisor
