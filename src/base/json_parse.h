// JSON text read into a tree the way Go's decoder reads it: bytes in strings
// that are not valid UTF-8, and \u escapes of lone surrogates, become U+FFFD
// instead of failing; a byte-order mark before the value fails. Pure
// functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace kv::json {

using Json = nlohmann::ordered_json;

// Parses one JSON value; the error is the parser's message without its
// prefix, or Go's for a byte-order mark.
Result<Json> Parse(std::string_view text);

// A parsed value with the string at one place taken out of it.
struct ParsedTaking {
  Json value;         // the string at the place is left empty
  std::string taken;  // that string; empty when there was none
};

// Parses like Parse and moves the string found at the object keys `path`
// into `taken`. A string of at least `min_size` bytes of printable ASCII
// without escapes (a picture in Base64) is copied once from the text instead
// of going through the parser, which would hold it three times over.
Result<ParsedTaking> ParseTaking(std::string_view text, const std::vector<std::string>& path, size_t min_size);

}  // namespace kv::json
