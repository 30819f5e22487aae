// SavedVariablesText: a character's saved-variables file as the game writes
// it (tabs, bracketed keys, list entries with a position comment), holding
// the addon's KorvelSync table built from a JSON value.
#pragma once

#include <string>

#include "base/json_record.h"

namespace kv::testing {

// "KorvelSync = {...}\nKorvelCharDB = nil\n" with `sync` written in the
// game's style; JSON arrays become Lua lists, objects Lua tables.
std::string SavedVariablesText(const json::Json& sync);

}  // namespace kv::testing
