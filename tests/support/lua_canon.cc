/*
 * Renders values as canonical strings so that two structures can be compared as text. Numbers get
 * an "n" prefix and 17 significant digits, strings and map keys are hex-encoded, and maps are
 * sorted by key. CanonJson walks a JSON value with these builders, drops null object members and
 * turns other nulls into "nil".
 */
#include "support/lua_canon.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace kv::testing {

// A file that can't be opened yields an empty string, as nothing is read.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string HexBytes(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High nibble first, then low: byte 0xAB gives "ab".
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string CanonNumber(double value) {
  // This also catches -0, so both zeros give "n0".
  if (value == 0) return "n0";
  char buffer[64];
  // 17 significant digits round-trip a double: 0.1 gives "n0.10000000000000001".
  std::snprintf(buffer, sizeof(buffer), "n%.17g", value);
  return buffer;
}

std::string CanonString(std::string_view bytes) { return "s" + HexBytes(bytes); }

std::string CanonBoolean(bool value) { return value ? "true" : "false"; }

std::string CanonList(const std::vector<std::string>& items) {
  // An empty list prints "{}", the same as an empty map.
  if (items.empty()) return "{}";
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    out += items[i];
  }
  return out + "]";
}

std::string CanonMap(std::vector<std::pair<std::string, std::string>> entries) {
  // Sorting by raw key makes the output independent of input order.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out = "{";
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    out += HexBytes(entries[i].first) + ":" + entries[i].second;
  }
  return out + "}";
}

std::string CanonJson(const json::Json& value) {
  switch (value.type()) {
    case json::Json::value_t::boolean:
      return CanonBoolean(value.get<bool>());
    case json::Json::value_t::number_integer:
    case json::Json::value_t::number_unsigned:
    case json::Json::value_t::number_float:
      // Every number goes through double, so 1 and 1.0 both give "n1".
      return CanonNumber(value.get<double>());
    case json::Json::value_t::string:
      return CanonString(value.get_ref<const std::string&>());
    case json::Json::value_t::array: {
      std::vector<std::string> items;
      for (const json::Json& item : value) items.push_back(CanonJson(item));
      return CanonList(items);
    }
    case json::Json::value_t::object: {
      std::vector<std::pair<std::string, std::string>> entries;
      for (const auto& entry : value.items()) {
        // Null members are left out, so {"a":null} renders the same as {}.
        if (!entry.value().is_null()) entries.emplace_back(entry.key(), CanonJson(entry.value()));
      }
      return CanonMap(std::move(entries));
    }
    default:
      return "nil";
  }
}

}  // namespace kv::testing
