/*
 * Builds the check-up request and tidies its answer. CheckupSystemPrompt joins the coaching text
 * with the check-up task, reviewSchema gives the JSON shape the model must answer in, and
 * CheckupMessage renders the snapshot as the user text. A provider sends these three and hands the
 * returned text to ParseReview. ParseReview decodes it into a Review and passes it through
 * CleanReview, so only bounded texts and listed areas and impacts reach the caller.
 */
#include "advisor/checkup.h"

#include "advisor/advice.h"
#include "advisor/state_text.h"
#include "advisor/structured.h"
#include "contract/clean.h"

namespace kv::advisor {

using json::Json;

// The task text must stay in step with reviewSchema and kFindingAreas, since the areas it asks
// about are the enum values. The lengths it asks for (120 and 160) sit under the cuts CleanReview
// applies (200 and 240). The raw string starts with a newline, which separates the section from
// the coaching text.
const std::string_view kCheckupSection =
    R"section(
Do a character check-up: find what most holds this character back from leveling (or earning gold) faster, and what to do about it.
Look at:
- gear: empty slots; items far below the character's level (minLevel well under level, or white/grey quality); where to get better ones at this level (log quest rewards, vendors, the Auction House, dungeons); bagUpgrades not yet equipped;
- talents: unspent points, points that don't fit the character's talent build, the next points;
- skills: class training due at this level, key abilities for the character's talent build;
- professions: whether they help leveling or gold, cheap gains;
- pace: `korvelPlan.sessionXPPerHour` against the plan's xpPerHour, rested XP, what would raise XP per hour;
- route, gold, bags and safety only when there is something worth changing;
- kill and loot statistics, when present, to compare grinding, questing and farming.
Respond with JSON only.
- summary: 1-2 sentences, the biggest single improvement.
- findings: 3 to 8, most impact first. "finding" says what is wrong in under 120 characters; "action" says exactly what to do in under 160 characters.
Skip areas with nothing useful to say; never pad with generic advice.
Plain text only: no markdown, no emoji.
)section";

const std::string& CheckupSystemPrompt() {
  // Built once on the first call and returned by reference, so each request reuses the same
  // string. A function-local static is initialised safely even when several threads call at once.
  static const std::string prompt = std::string(kCoachPrompt) + std::string(kCheckupSection);
  return prompt;
}

Json reviewSchema() {
  using namespace schema;
  // Area and impact are limited to the listed values. The test expects each finding object to list
  // all four properties as required and to forbid any others.
  Json finding = ObjectOf(Json{{"area", StringEnum(kFindingAreas)},
                               {"impact", StringEnum(kImpacts)},
                               {"finding", String()},
                               {"action", String()}});
  return ObjectOf(Json{{"summary", String()}, {"findings", ArrayOf(std::move(finding))}});
}

std::string CheckupMessage(const contract::Snapshot& snapshot) {
  return "Game snapshot:\n" + StateText(snapshot);
}

namespace {

constexpr size_t kMaxFindings = 8;

}  // namespace

// Takes the review by value so its strings can be moved out, and fills a fresh Review instead of
// editing the input in place.
kv::advisor::Review CleanReview(kv::advisor::Review review) {
  kv::advisor::Review clean;
  clean.summary = contract::Clean(review.summary, 300);
  for (Finding& finding : review.findings) {
    // The cap is checked before any more cleaning, so a reply of 10,000 findings costs only the
    // Clean calls needed to keep eight, plus any dropped ones before them.
    if (clean.findings.size() == kMaxFindings) break;
    std::string text = contract::Clean(finding.finding, 200);
    // A finding whose text cleans to nothing is dropped and does not use up one of the eight
    // places. An empty action alone does not drop it.
    if (text.empty()) continue;
    // OneOf clears a value outside its list to "". The match is case-sensitive, so "mount" and
    // "HIGH" both become "".
    clean.findings.push_back(Finding{OneOf(std::move(finding.area), kFindingAreas),
                                     OneOf(std::move(finding.impact), kImpacts), std::move(text),
                                     contract::Clean(finding.action, 240)});
  }
  return clean;
}

Result<kv::advisor::Review> ParseReview(std::string_view text) {
  auto review = ParseStructured<kv::advisor::Review>(text);
  // A decode failure is returned unchanged; only a review that decoded is cleaned.
  if (!review) return review.error();
  return CleanReview(std::move(*review));
}

}  // namespace kv::advisor
