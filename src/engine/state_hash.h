// The state hash: what an AI request would be given for a snapshot, boiled
// down to 16 hexadecimal digits, so that automatic advice is not asked twice
// for the same input. Pure function, safe from any thread.
#pragma once

#include <string>

#include "contract/snapshot.h"

namespace kv::engine {

// The first 8 bytes of SHA-256 over the question, a zero byte and the game
// state text, as 16 lowercase hexadecimal digits.
std::string StateHash(const contract::Snapshot& snapshot);

}  // namespace kv::engine
