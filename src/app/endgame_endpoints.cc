// The Level 60 tab's endpoints: the eight feature cards with their measured
// facts, a feature's AI plan, the gold goal, and e-mailing the weekly recap
// through the account service.
#include <chrono>
#include <cmath>

#include "advisor/selection.h"
#include "app/app.h"
#include "app/endgame_bodies.h"
#include "app/endpoint_bodies.h"
#include "app/respond.h"
#include "contract/clean.h"
#include "endgame/measure.h"
#include "endgame/plan.h"
#include "endgame/recap.h"
#include "endgame/recap_mail.h"

namespace kv::app {
namespace {

constexpr std::string_view kGoalRange = "pick a goal between 1 and 1,000,000 gold";
constexpr double kMaxGoalGold = 1000000;
constexpr size_t kGoalLabelBytes = 60;
// A plan is one structured call, like every other AI call.
constexpr std::chrono::seconds kPlanTimeout{300};

int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

App::EndgameInput App::endgameInput(const std::string& key) {
  EndgameInput input;
  input.snapshot = Engine->CurrentSnapshot(key);
  input.history = Engine->History(key);
  for (const auto& character : Engine->Characters()) {
    if (character.key != key && character.snapshot) input.others.push_back(character.snapshot);
  }
  input.goal = Goals->GoalOf(key);
  input.now = NowSeconds();
  return input;
}

endgame::Input App::EndgameInput::view() const {
  return endgame::Input{snapshot.get(), history, others, goal, now};
}

void App::handleEndgame(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  keyRequest body;
  if (!ReadBody(req, res, body)) return;
  const EndgameInput input = endgameInput(body.key);
  if (!input.snapshot) {
    writeError(res, 400, kNoSnapshot);
    return;
  }
  endgameAnswer answer;
  const endgame::Input view = input.view();
  for (const auto& info : endgame::Features()) {
    answer.features.push_back({info, endgame::Measure(info.feature, view)});
  }
  answer.goal = input.goal;
  writeRecord(res, answer);
}

void App::handleEndgamePlan(const Context& ctx, const web::Request& req, web::Response& res, const PathValues&) {
  planRequest body;
  if (!ReadBody(req, res, body)) return;
  const endgame::Info* info = endgame::FindFeature(body.feature);
  if (info == nullptr) {
    writeError(res, 400, "unknown feature");
    return;
  }
  const EndgameInput input = endgameInput(body.key);
  endgame::Facts facts = endgame::Measure(info->feature, input.view());
  if (!facts.ready) {
    writeError(res, 400, facts.missing);
    return;
  }
  auto provider = Provider();
  if (!provider) {
    writeError(res, 400, provider.error().Text());
    return;
  }
  if (!endgame::CanPlan(**provider)) {
    writeError(res, 400, "this AI provider can't write max-level plans");
    return;
  }
  // Ends with the request (the page went away) or after the AI's time.
  const Context call = ctx.WithTimeout(kPlanTimeout);
  auto report = endgame::PlanEndgame(call, **provider, info->feature, *input.snapshot, json::Dump(facts.data));
  if (!report) {
    writeError(res, 502, report.error().ShownText());
    return;
  }
  if (info->feature == "recap") Goals->SetRecap(body.key, *report);
  Logf("{} plan ready for {}", info->title, body.key);
  writeRecord(res, planAnswer{std::move(*report), std::move(facts)});
}

void App::handleEndgameGoal(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  goalRequest body;
  if (!ReadBody(req, res, body)) return;
  const auto snapshot = Engine->CurrentSnapshot(body.key);
  if (!snapshot) {
    writeError(res, 400, kNoSnapshot);
    return;
  }
  // Only an explicit 0 removes the goal; a missing amount, one out of range
  // or one too small to be a single copper is refused.
  const std::optional<double> gold = body.gold;
  const bool in_range = gold && std::isfinite(*gold) && *gold >= 0 && *gold <= kMaxGoalGold;
  const int64_t target = in_range ? static_cast<int64_t>(std::round(*gold * 10000)) : 0;
  if (!in_range || (*gold != 0 && target == 0)) {
    writeError(res, 400, kGoalRange);
    return;
  }
  std::optional<endgame::Goal> goal;
  if (target > 0) {
    std::string label = contract::Clean(body.label, kGoalLabelBytes);
    goal = endgame::Goal{label.empty() ? "Gold goal" : std::move(label), target, NowSeconds(),
                         snapshot->character.money};
  }
  if (auto stored = Goals->SetGoal(body.key, goal); !stored) {
    writeError(res, 500, stored.error().Text());
    return;
  }
  writeRecord(res, goalAnswer{goal});
}

void App::handleRecapEmail(const Context& ctx, const web::Request& req, web::Response& res, const PathValues&) {
  keyRequest body;
  if (!ReadBody(req, res, body)) return;
  const auto recap = Goals->Recap(body.key);
  if (!recap) {
    writeError(res, 400, "write this week's recap first");
    return;
  }
  const std::string server = advisor::CoachServer();
  if (server.empty()) {
    writeError(res, 400, "this copy of Wayloom Companion has no account service to send e-mail through");
    return;
  }
  if (!advisor::SafeForToken(server)) {
    writeError(res, 400, std::string(advisor::kPlainHttpServer));
    return;
  }
  const auto account = Config->CoachToken();
  if (!account) {
    writeError(res, 400, account.error().Text());
    return;
  }
  if (account->token.empty()) {
    writeError(res, 400, "sign in to your Wayloom account in Settings to e-mail your recap");
    return;
  }
  const auto snapshot = Engine->CurrentSnapshot(body.key);
  const std::string name =
      snapshot && !snapshot->character.name.empty() ? snapshot->character.name : "your character";
  auto sent = endgame::SendRecapEmail(ctx, server, account->token, name, endgame::RecapText(name, *recap));
  if (!sent) {
    writeError(res, 502, sent.error().Text());
    return;
  }
  writeRecord(res, recapEmailAnswer{*sent});
}

}  // namespace kv::app
