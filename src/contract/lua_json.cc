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

json::Json LuaToJson(const luav::Value& value) {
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
      return ToValidUtf8(value.string());
    case luav::Kind::kList: {
      json::Json array = json::Json::array();
      for (luav::Value item : value.items()) array.push_back(LuaToJson(item));
      return array;
    }
    case luav::Kind::kMap: {
      json::Json object = json::Json::object();
      for (const luav::Member& member : value.members()) {
        // Two keys that differ only in bad bytes become one; the later wins.
        object[ToValidUtf8(member.key)] = LuaToJson(member.value);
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
