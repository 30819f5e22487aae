// The game state every AI request carries: StateText renders a Snapshot as
// one compact JSON text with every money amount written the way the game
// shows it ("15g 4s 20c"), so the model quotes money instead of converting
// it. Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "contract/snapshot.h"

namespace kv::advisor {

// The compact JSON game state of `snapshot`: what helps the advice, with a
// few members renamed for the prompts, and money rewritten by moneyJSON.
std::string StateText(const contract::Snapshot& snapshot);

// A copper amount as the game writes it: "123g 45s 67c", "-2s 50c", "0c";
// gold gets a "," between groups of three digits.
std::string FormatCopper(int64_t copper);

// `text` with every money member (see state_text.cc for the keys) rewritten
// as a FormatCopper string. Every other value, numbers included, is copied
// exactly as written. Text that is not JSON comes back unchanged.
std::string moneyJSON(std::string_view text);

// The short part names of the addon's problem texts: what stands before the
// first ":", trimmed, kept when non-empty and shorter than 30 bytes.
std::vector<std::string> missingParts(const std::vector<std::string>& problems);

}  // namespace kv::advisor
