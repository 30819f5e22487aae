#include "contract/inbox.h"

#include <algorithm>
#include <utility>

#include "contract/clean.h"

namespace kv::contract {

namespace {

template <size_t N>
bool IsOneOf(const std::string& kind, const std::array<std::string_view, N>& kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

void SanitizeSteps(std::vector<Step>& steps, const std::set<json::Int>& known) {
  std::vector<Step> kept;
  for (Step& step : steps) {
    if (kept.size() == kMaxSteps) break;
    step.text = Clean(step.text, kStepTextMax);
    if (step.text.empty()) continue;
    if (!IsOneOf(step.kind, kStepKinds)) step.kind = "other";
    step.detail = Clean(step.detail, kStepTextMax);
    std::vector<json::Int> ids;
    for (json::Int id : step.questIDs) {
      if (ids.size() == kMaxStepQuestIDs) break;
      if (known.contains(id)) ids.push_back(id);
    }
    step.questIDs = std::move(ids);
    kept.push_back(std::move(step));
  }
  steps = std::move(kept);
}

void SanitizeTips(std::vector<Tip>& tips) {
  std::vector<Tip> kept;
  for (Tip& tip : tips) {
    if (kept.size() == kMaxTips) break;
    tip.text = Clean(tip.text, kTipTextMax);
    if (tip.text.empty()) continue;
    if (!IsOneOf(tip.kind, kTipKinds)) tip.kind = "general";
    kept.push_back(std::move(tip));
  }
  tips = std::move(kept);
}

void SanitizeSkips(std::vector<Skip>& skips, const std::set<json::Int>& known) {
  std::vector<Skip> kept;
  std::set<json::Int> seen;
  for (Skip& skip : skips) {
    if (kept.size() == kMaxSkips) break;
    if (!known.contains(skip.questID) || !seen.insert(skip.questID).second) continue;
    skip.title = Clean(skip.title, kSkipTitleMax);
    skip.reason = Clean(skip.reason, kSkipReasonMax);
    kept.push_back(std::move(skip));
  }
  skips = std::move(kept);
}

}  // namespace

std::set<json::Int> KnownQuestIDs(const Snapshot& snapshot) {
  std::set<json::Int> ids;
  for (const Quest& quest : snapshot.quests) ids.insert(quest.id);
  for (const Pickup& pickup : snapshot.pickups) ids.insert(pickup.id);
  return ids;
}

void Sanitize(Inbox& inbox, const std::set<json::Int>& known) {
  inbox.contract = kContract;
  if (inbox.status != "error") inbox.status = "ok";
  inbox.error = Clean(inbox.error, kErrorMax);
  inbox.source = Clean(inbox.source, kSourceMax);
  inbox.headline = Clean(inbox.headline, kHeadlineMax);
  SanitizeSteps(inbox.steps, known);
  SanitizeTips(inbox.tips);
  SanitizeSkips(inbox.skips, known);
  if (inbox.answer) {
    inbox.answer->text = Clean(inbox.answer->text, kAnswerTextMax);
    inbox.answer->question = Clean(inbox.answer->question, kAnswerQuestionMax);
    if (inbox.answer->text.empty()) inbox.answer.reset();
  }
}

}  // namespace kv::contract
