#include "contract/lua_json.h"

#include <cmath>
#include <cstdint>

#include "base/go_text.h"

namespace kv::contract {

namespace {

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t width = 0;
    const char32_t rune = decode_rune(bytes.substr(i), width);
    if (rune == 0xFFFD && width == 1) return false;
    i += width;
  }
  return true;
}

// The limit named for `key`: every key the decoders would take for that
// field, whatever its letter case.
const JsonLimit* LimitFor(std::string_view key, std::span<const JsonLimit> limits) {
  for (const JsonLimit& limit : limits) {
    if (json::KeyEqualFold(limit.key, key)) return &limit;
  }
  return nullptr;
}

// The first `max_chars` characters of ToValidUtf8(bytes), a bad byte
// counting as one, reading no further into `bytes` than they need.
std::string ValidUtf8Prefix(std::string_view bytes, size_t max_chars) {
  // A character is at most 4 bytes and a bad byte one character, so the
  // characters kept all lie within this many bytes.
  if (max_chars <= bytes.size() / 4) bytes = bytes.substr(0, max_chars * 4);
  std::string valid = ToValidUtf8(bytes);
  size_t at = 0;
  for (size_t kept = 0; at < valid.size() && kept < max_chars; ++kept) {
    size_t width = 0;
    decode_rune(std::string_view(valid).substr(at), width);
    at += width;
  }
  valid.resize(at);
  return valid;
}

}  // namespace

std::string ToValidUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + 8);
  while (!bytes.empty()) {
    size_t width = 0;
    const char32_t rune = decode_rune(bytes, width);
    if (rune == 0xFFFD && width == 1) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.data(), width);
    }
    bytes.remove_prefix(width);
  }
  return out;
}

json::Json LuaToJson(const luav::Value& value, const JsonLimit& limit) {
  switch (value.kind()) {
    case luav::Kind::kAbsent:
      return nullptr;
    case luav::Kind::kBoolean:
      return value.boolean();
    case luav::Kind::kNumber: {
      const double number = value.number();
      // 2^63: the first whole double beyond int64. -0 becomes 0.
      constexpr double kLimit = 9223372036854775808.0;
      if (number == std::trunc(number) && number >= -kLimit && number < kLimit) {
        return static_cast<int64_t>(number);
      }
      return number;
    }
    case luav::Kind::kString:
      if (limit.max_chars != JsonLimit::kNoLimit) {
        return ValidUtf8Prefix(value.string(), limit.max_chars);
      }
      return ToValidUtf8(value.string());
    case luav::Kind::kList: {
      json::Json array = json::Json::array();
      const JsonLimit element{.inside = limit.inside};
      size_t kept = 0;
      for (luav::Value item : value.items()) {
        if (kept++ == limit.max_entries) break;
        array.push_back(LuaToJson(item, element));
      }
      return array;
    }
    case luav::Kind::kMap: {
      json::Json object = json::Json::object();
      size_t kept = 0;
      for (const luav::Member& member : value.members()) {
        if (kept++ == limit.max_entries) break;
        std::string key = ToValidUtf8(member.key);
        const JsonLimit* inner = LimitFor(key, limit.inside);
        // Two keys that differ only in bad bytes become one; the later wins.
        object[std::move(key)] = LuaToJson(member.value, inner != nullptr ? *inner : JsonLimit{});
      }
      return object;
    }
  }
  return nullptr;
}

luav::Node JsonToNode(const json::Json& value) {
  switch (value.type()) {
    case json::Json::value_t::boolean:
      return value.get<bool>();
    case json::Json::value_t::number_integer:
    case json::Json::value_t::number_unsigned:
    case json::Json::value_t::number_float:
      return value.get<double>();
    case json::Json::value_t::string:
      return ToValidUtf8(value.get_ref<const std::string&>());
    case json::Json::value_t::array: {
      luav::Node::List list;
      list.reserve(value.size());
      for (const json::Json& item : value) list.push_back(JsonToNode(item));
      return list;
    }
    case json::Json::value_t::object: {
      luav::Node::Map map;
      for (const auto& entry : value.items()) {
        map[ToValidUtf8(entry.key())] = JsonToNode(entry.value());
      }
      return map;
    }
    default:
      return luav::Node();
  }
}

}  // namespace kv::contract
