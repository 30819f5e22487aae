// SavedVariablesText: a character's saved-variables file as the game writes
// it (tabs, bracketed keys, list entries with a position comment), holding
// the addon's KorvelSync table built from a JSON value.
#pragma once

#include <cstdint>
#include <string>

#include "base/json_record.h"

namespace kv::testing {

// "KorvelSync = {...}\nKorvelCharDB = nil\n" with `sync` written in the
// game's style; JSON arrays become Lua lists, objects Lua tables.
std::string SavedVariablesText(const json::Json& sync);

// The addon's KorvelSync for one save of a level `level` character in The
// Barrens with quest 870 ("The Forgotten Pools") in its log.
json::Json SampleSync(int seq, int request_seq, const std::string& reason, int64_t saved_at,
                      int level = 20, const std::string& key = "Thrall-Whitemane");

}  // namespace kv::testing
