// The bridge between Lua data and JSON: values read from a saved-variables
// file become JSON for the record decoders, and encoded records become plain
// Lua values for the writer. Pure functions, safe from any thread.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "base/json_record.h"
#include "luav/node.h"
#include "luav/value.h"

namespace kv::contract {

// `bytes` with every byte that is not part of a valid UTF-8 sequence replaced
// by U+FFFD, one replacement per bad byte.
std::string ToValidUtf8(std::string_view bytes);

// How much of a value from outside the JSON step keeps, so that a huge file
// never becomes a huge record: a list or map keeps its first `max_entries`
// entries and a text its first `max_chars` characters; `inside` limits the
// keys of a map (of each element, for a list) by name, matched as the record
// decoders match keys (exactly or without regard to ASCII case).
struct JsonLimit {
  static constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

  std::string_view key;  // the key it applies under; unused at the top
  size_t max_entries = kNoLimit;
  size_t max_chars = kNoLimit;
  std::span<const JsonLimit> inside = {};
};

// A read Lua value as JSON: maps become objects (keys in their byte order),
// lists arrays, whole numbers within the 64-bit range integers and other
// numbers floating-point values, strings valid UTF-8 (ToValidUtf8, keys
// too). An absent value is null. What `limit` leaves out is never
// converted.
json::Json LuaToJson(const luav::Value& value, const JsonLimit& limit = {});

// JSON as plain Lua values: objects become maps, arrays lists, every number a
// float, strings valid UTF-8; null becomes absent, so a map entry holding it
// is left out by the writer.
luav::Node JsonToNode(const json::Json& value);

}  // namespace kv::contract
