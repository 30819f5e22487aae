// JSON text read into a tree the way Go's decoder reads it: bytes in strings
// that are not valid UTF-8, and \u escapes of lone surrogates, become U+FFFD
// instead of failing; a byte-order mark before the value fails. Pure
// functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace kv::json {

using Json = nlohmann::ordered_json;

// Parses one JSON value; the error is the parser's message without its
// prefix, or Go's for a byte-order mark.
Result<Json> Parse(std::string_view text);

}  // namespace kv::json
