// The AI plan of one max-level feature: its system prompt (the coaching
// text, the max-level rules and the feature's own section), its JSON schema
// ("endgame_" + the feature id for OpenAI-style vendors), its user text
// (the measured facts and the game state), the call on either protocol and
// the cleaning of the answer. Pure functions, safe from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "advisor/provider.h"
#include "base/context.h"
#include "base/json_record.h"
#include "base/result.h"
#include "contract/snapshot.h"
#include "endgame/facts.h"

namespace kv::endgame {

// How many of the snapshot's killed mobs and auction prices reach a plan's
// game state; the facts already carry the best of them.
inline constexpr size_t kPromptMobs = 40;
inline constexpr size_t kPromptAuctionItems = 60;

// The common coaching text, the max-level section and the feature's section.
std::string endgameSystemPrompt(std::string_view feature);

json::Json endgameSchema();

// "Facts:\n", the facts with money written as game text, "\n\nGame
// snapshot:\n" and the game state; a long kill or price list is cut to its
// first entries, and the text says so.
std::string endgamePrompt(const contract::Snapshot& snapshot, std::string_view facts_json);

// The answer made fit to show: a grade only for the recap and the debrief,
// a share line only for the recap, texts cleaned and cut, at most 3 watch
// entries and 6 steps, steps without a title dropped.
EndgameReport Clean(EndgameReport report, std::string_view feature);

// Whether the provider can write plans (Claude and OpenAI-style vendors).
bool CanPlan(const advisor::Provider& provider);

// One structured call for the feature's plan, cleaned. Errors meant for the
// player are user errors.
Result<EndgameReport> PlanEndgame(const Context& ctx, const advisor::Provider& provider,
                                  std::string_view feature, const contract::Snapshot& snapshot,
                                  std::string_view facts_json);

}  // namespace kv::endgame
