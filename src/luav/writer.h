// Marshal and Quote: Lua table-constructor text for a Node tree, as the
// companion writes data for the addon to load (keys sorted, one entry per
// line, strings fully escaped, no code). Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "luav/node.h"

namespace kv::luav {

// Tables may nest this deep under the top value; deeper values are refused.
inline constexpr int kMaxWriteDepth = 64;

// The value alone: no assignment, no leading indentation, no trailing line
// feed. Fails as a whole on a value Lua data cannot hold (an unsupported
// type, NaN or an infinity) or on nesting deeper than kMaxWriteDepth.
Result<std::string> Marshal(const Node& value);

// `text` as a double-quoted Lua string.
std::string Quote(std::string_view text);

}  // namespace kv::luav
