#include "contribute/world_data.h"

#include <cmath>
#include <cstdint>

#include "base/go_text.h"
#include "base/json_writer.h"
#include "contract/lua_json.h"

namespace kv::contribute {

namespace {

bool DroppedKey(std::string_view key) {
  static constexpr std::string_view kDropped[] = {"realm", "character", "player", "account", "guild", "money"};
  const std::string lower = ascii_lower(key);
  for (std::string_view dropped : kDropped) {
    if (lower == dropped) return true;
  }
  return false;
}

void AppendNumber(double number, std::string& out) {
  // 2^63: the first whole double beyond int64.
  constexpr double kLimit = 9223372036854775808.0;
  json::Writer writer(out);
  if (std::isfinite(number) && number == std::trunc(number) && number >= -kLimit && number < kLimit) {
    writer.Int(static_cast<int64_t>(number));
  } else {
    writer.Float(number);
  }
}

void AppendString(std::string_view text, std::string& out) {
  json::Writer writer(out);
  writer.String(CutText(text, kMaxTextBytes));
}

// Whether a value is written at all: texts and keys naming the player are
// left out, with their entry.
bool Kept(const luav::Value& value, const PrivateText& personal) {
  return !value.is_string() || !personal.Holds(value.string());
}

}  // namespace

std::string CutText(std::string_view text, size_t max_bytes) {
  std::string valid = contract::ToValidUtf8(text);
  if (valid.size() <= max_bytes) return valid;
  size_t cut = max_bytes;
  // Back up over continuation bytes to the start of the cut character.
  while (cut > 0 && (static_cast<unsigned char>(valid[cut]) & 0xC0) == 0x80) --cut;
  valid.resize(cut);
  return valid;
}

void AppendCleaned(const luav::Value& value, int depth, const PrivateText& personal, std::string& out) {
  if (depth > kMaxCleanDepth) {
    out += "null";
    return;
  }
  switch (value.kind()) {
    case luav::Kind::kAbsent:
      out += "null";
      return;
    case luav::Kind::kBoolean:
      out += value.boolean() ? "true" : "false";
      return;
    case luav::Kind::kNumber:
      AppendNumber(value.number(), out);
      return;
    case luav::Kind::kString:
      AppendString(value.string(), out);
      return;
    case luav::Kind::kList: {
      out += '[';
      bool first = true;
      for (const luav::Value item : value.items()) {
        if (!Kept(item, personal)) continue;
        if (!first) out += ',';
        first = false;
        AppendCleaned(item, depth + 1, personal, out);
      }
      out += ']';
      return;
    }
    case luav::Kind::kMap: {
      out += '{';
      bool first = true;
      for (const luav::Member member : value.members()) {
        if (DroppedKey(member.key) || personal.Holds(member.key) || !Kept(member.value, personal)) continue;
        if (!first) out += ',';
        first = false;
        AppendString(member.key, out);
        out += ':';
        AppendCleaned(member.value, depth + 1, personal, out);
      }
      out += '}';
      return;
    }
  }
}

bool WorldData::Empty() const {
  for (const auto& table : tables) {
    if (!table.empty()) return false;
  }
  return true;
}

void WorldData::Merge(const luav::Value& korvel_db, const PrivateText& personal) {
  for (size_t i = 0; i < kWorldTables.size(); ++i) {
    const luav::Value table = korvel_db.Find(kWorldTables[i]);
    auto& merged = tables[i];
    auto add = [&](std::string key, const luav::Value& entry) {
      if (personal.Holds(key) || !Kept(entry, personal)) return;
      std::string text;
      AppendCleaned(entry, 0, personal, text);
      merged.insert_or_assign(std::move(key), std::move(text));
    };
    // Entries keyed 1, 2, ... n read as a list; their keys are the same.
    size_t index = 0;
    for (const luav::Value entry : table.items()) add(std::to_string(++index), entry);
    for (const luav::Member member : table.members()) add(contract::ToValidUtf8(member.key), member.value);
  }
}

}  // namespace kv::contribute
