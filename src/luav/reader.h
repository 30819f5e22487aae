// ParseFile: reads the Lua data a game writes as saved variables (global
// assignments of tables, strings, numbers, booleans and nil) into a Document,
// without running any Lua. Pure function, safe from any thread.
#pragma once

#include <string>

#include "base/result.h"
#include "luav/value.h"

namespace kv::luav {

// Tables may nest this deep; a value inside a deeper table is refused.
inline constexpr int kMaxDepth = 64;

// Reads a whole file's bytes, taking ownership of them (strings of the result
// point into them). Fails as a whole with "lua data line N: ..." on anything
// outside the data subset; nothing of a failed read is returned.
Result<Document> ParseFile(std::string input);

}  // namespace kv::luav
