// Clean: the rule for every text the companion shows inside the game, where
// "|" starts colour and link escapes and the panels have fixed room. Pure
// functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv::contract {

// `text` made safe for the game and at most `max_bytes` long: invalid UTF-8
// bytes removed, "|" turned into "/", control characters into spaces, runs of
// white space collapsed to one space and both ends trimmed. A longer result
// is cut at `max_bytes` - 3 (never inside a character) and ends in "...".
std::string Clean(std::string_view text, size_t max_bytes);

// `text` without the white space at both ends, white space being what Clean
// collapses (ASCII and Unicode spaces).
std::string_view TrimSpace(std::string_view text);

}  // namespace kv::contract
