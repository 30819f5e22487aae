// Canonical text of Lua values, the same that sv_writer.lua prints for what
// Lua 5.1 holds after loading a file, built from the C++ side so that a
// contract test compares the two as plain strings. Pure functions.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_record.h"

namespace kv::testing {

// The whole file at `path` (empty when it cannot be read).
std::string ReadFileBytes(const std::string& path);

// Two lower-case hex digits per byte.
std::string HexBytes(std::string_view bytes);

// n followed by %.17g of the number; zero of either sign is n0.
std::string CanonNumber(double value);
// s followed by the bytes in hex.
std::string CanonString(std::string_view bytes);
std::string CanonBoolean(bool value);
// [a,b,...] of canonical items; an empty list is written as an empty map.
std::string CanonList(const std::vector<std::string>& items);
// {hexkey:value,...} sorted by key bytes, from (key bytes, canonical value)
// entries.
std::string CanonMap(std::vector<std::pair<std::string, std::string>> entries);

// The canonical text of the Lua value a JSON value stands for (empty
// tables kept as {}, null members left out).
std::string CanonJson(const json::Json& value);

}  // namespace kv::testing
