#include "engine/for_game.h"

#include <algorithm>

#include <re2/re2.h>

namespace kv::engine {
namespace {

const RE2& PaymentPattern() {
  static const RE2 pattern(
      R"((?i)subscri|premium|free trial|[$€£]\s?\d|\d\s?(usd|eur|gbp)\b|/\s?month|per month|)"
      R"(checkout|stripe|billing|payment|\bpaid (plan|tier|feature)|coach allowance|coach gold|)"
      R"(coach credit|donat|patreon)");
  return pattern;
}

const RE2& CoachPattern() {
  static const RE2 pattern(R"((?i)\bcoach\b)");
  return pattern;
}

constexpr std::string_view kErrorForGame =
    "The Companion app couldn't get AI advice. Open the app to see why.";
constexpr std::string_view kAnswerForGame = "See the Companion app for this answer.";

bool StepMentionsPayment(const contract::Step& step) {
  return MentionsPayment(step.text) || MentionsPayment(step.detail);
}

// Removes the items `bad` picks.
template <class T, class Bad>
void DropWhere(std::vector<T>& items, Bad bad) {
  items.erase(std::remove_if(items.begin(), items.end(), bad), items.end());
}

}  // namespace

bool MentionsPayment(std::string_view text) {
  return RE2::PartialMatch(text, PaymentPattern());
}

bool MentionsCoach(std::string_view text) { return RE2::PartialMatch(text, CoachPattern()); }

contract::Inbox forGame(const contract::Inbox& inbox) {
  contract::Inbox out = inbox;
  if (MentionsPayment(out.error)) out.error = kErrorForGame;
  if (MentionsCoach(out.source) || MentionsPayment(out.source)) out.source = "Companion";
  if (MentionsPayment(out.headline)) out.headline.clear();
  DropWhere(out.steps, StepMentionsPayment);
  DropWhere(out.tips, [](const contract::Tip& tip) { return MentionsPayment(tip.text); });
  for (auto& skip : out.skips) {
    if (MentionsPayment(skip.reason)) skip.reason.clear();
  }
  if (out.answer && MentionsPayment(out.answer->text)) out.answer->text = kAnswerForGame;
  return out;
}

}  // namespace kv::engine
