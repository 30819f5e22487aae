// What each known recipe earns on the Auction House: the sale after the
// house's 5% cut against the priced reagents. Pure function, safe from any
// thread.
#pragma once

#include <span>
#include <vector>

#include "contract/snapshot.h"
#include "endgame/facts.h"

namespace kv::endgame {

// The margin of every recipe with a price, best profit first (recipe order
// among equal profits).
std::vector<Margin> Margins(std::span<const contract::Recipe> recipes);

}  // namespace kv::endgame
