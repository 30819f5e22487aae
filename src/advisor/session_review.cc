/*
 * Builds the session-review request and reads its answer. The system prompt is the coaching text
 * plus a task section. The user message pairs the session summary, with its money rewritten by
 * moneyJSON, with StateText of the final snapshot. The schema fixes the answer's shape. The
 * model's text goes through ParseStructured and then CleanSessionReport, which bounds every field
 * so that a caller gets a grade from kGrades and texts and lists of known size.
 */
#include "advisor/session_review.h"

#include <algorithm>

#include "advisor/advice.h"
#include "advisor/state_text.h"
#include "advisor/structured.h"
#include "contract/clean.h"

namespace kv::advisor {

using json::Json;

// The counts asked for here match what CleanSessionReport keeps: 3 wins, 4 timeLost and 3
// nextTime. Its byte cuts (200, 140, 180) leave room above the prompt's character limits.
const std::string_view kSessionSection =
    R"section(
Review the play session that just ended, like a leveling coach reviewing a match.
The input has "session" (measured by Wayloom: trust its numbers) and the game snapshot at its end:
- session.minutes is the time played; xpGained and xpPerHour are measured; planXPPerHour is the plan's estimate to compare xpPerHour with;
- moneyGained is the money earned this session, written like "3g 41s" ("-" means spent); `character.money` is what the player holds now;
- questsTurnedIn and questsLeftLog list quest titles; zones is the order the player moved through; kills and killXP are this session's kills.
Respond with JSON only.
- grade: A (well above plan pace, little waste) to F (very little progress for the time). Without planXPPerHour, grade the progress for the time and the level.
- headline: one sentence with the session's key number, for example "1.6 levels in 2h10m, 12% above plan pace."
- wins: 1 to 3 concrete things that went well, with numbers.
- timeLost: 1 to 4 places time was likely lost (travel between zones, abandoned quests, low XP per hour, kills far below plan, low-value grinding, gold spent). Only what the data supports; say "likely" when inferring.
- nextTime: exactly 3 changes for the next session, most impact first. "action" under 140 characters and "why" under 160, tied to this character's quest log, plan and gear.
- shareLine: one upbeat line a player could post, under 110 characters, with the main number and no personal names, for example "Leveled 31 to 33 in 2h with Wayloom, 14% faster than plan."
Never invent numbers. Plain text only: no markdown, no emoji.
)section";

const std::string& SessionSystemPrompt() {
  // Built once, on first use; the initialization of a function-local static is thread-safe.
  static const std::string prompt = std::string(kCoachPrompt) + std::string(kSessionSection);
  return prompt;
}

Json sessionReviewSchema() {
  using namespace schema;
  // The schema limits grade to kGrades, yet CleanSessionReport still checks it, since the answer
  // is parsed from text.
  return ObjectOf(Json{{"grade", StringEnum(kGrades)},
                       {"headline", String()},
                       {"wins", ArrayOf(String())},
                       {"timeLost", ArrayOf(String())},
                       {"nextTime", ArrayOf(ObjectOf(Json{{"action", String()}, {"why", String()}}))},
                       {"shareLine", String()}});
}

std::string SessionMessage(const contract::Snapshot& snapshot, std::string_view session_json) {
  return "Session:\n" + moneyJSON(session_json) + "\n\nGame snapshot at the end of the session:\n" +
         StateText(snapshot);
}

namespace {

// The cleaned, non-empty entries of `list`, at most `count` of them.
std::vector<std::string> CleanList(const std::vector<std::string>& list, size_t count,
                                   size_t max_bytes) {
  std::vector<std::string> clean;
  for (const std::string& entry : list) {
    // The count limits entries kept, not entries read. Entries empty after cleaning take no slot,
    // so {"", "one", "two", "  ", "three", "four"} keeps one, two and three.
    if (clean.size() == count) break;
    if (std::string text = contract::Clean(entry, max_bytes); !text.empty()) {
      clean.push_back(std::move(text));
    }
  }
  return clean;
}

}  // namespace

SessionReport CleanSessionReport(SessionReport report) {
  SessionReport clean;
  const bool known = std::find(kGrades.begin(), kGrades.end(), report.grade) != kGrades.end();
  // Grades match exactly, so "a", "B+", " B" and "" all become "C".
  clean.grade = known ? report.grade : "C";
  clean.headline = contract::Clean(report.headline, 200);
  clean.shareLine = contract::Clean(report.shareLine, 140);
  clean.wins = CleanList(report.wins, 3, 200);
  clean.timeLost = CleanList(report.timeLost, 4, 200);
  // A tip whose action is empty after cleaning is dropped; an empty why is kept with its action.
  for (const NextTip& tip : report.nextTime) {
    if (clean.nextTime.size() == 3) break;
    std::string action = contract::Clean(tip.action, 180);
    if (action.empty()) continue;
    clean.nextTime.push_back(NextTip{std::move(action), contract::Clean(tip.why, 200)});
  }
  return clean;
}

Result<SessionReport> ParseSessionReport(std::string_view text) {
  auto report = ParseStructured<SessionReport>(text);
  if (!report) return report.error();
  // Errors from ParseStructured are returned unchanged; only a parsed report is cleaned.
  return CleanSessionReport(std::move(*report));
}

}  // namespace kv::advisor
