// WorldData: the world data the addon collects while the player plays
// (quests, NPCs, objects, creatures and kills), merged over every account
// file and cleaned of anything personal. Each entry is kept as its JSON
// text, ready for the report. Plain value; fill it from one thread.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "contribute/private_text.h"
#include "luav/value.h"

namespace kv::contribute {

// The collected tables, in the report's order.
inline constexpr std::array<std::string_view, 5> kWorldTables = {"quests", "npcs", "objects", "mobs", "kills"};

// Tables nested deeper than this become null.
inline constexpr int kMaxCleanDepth = 8;
// Texts are cut to at most this many bytes, never inside a character.
inline constexpr size_t kMaxTextBytes = 120;

struct WorldData {
  // Per table of kWorldTables: entry key -> the entry as cleaned JSON text.
  std::array<std::map<std::string, std::string, std::less<>>, kWorldTables.size()> tables;

  bool Empty() const;
  // Copies the entries of each table of an account file's KorvelDB,
  // cleaned; an entry whose key is already present replaces it (later files
  // win). Entries whose key names the player are left out.
  void Merge(const luav::Value& korvel_db, const PrivateText& personal);
};

// `text` cut to at most `max_bytes` bytes without splitting a character,
// with every byte that is not valid UTF-8 replaced by U+FFFD first.
std::string CutText(std::string_view text, size_t max_bytes);

// The cleaned value as JSON text: maps lose the keys "realm", "character",
// "player", "account", "guild" and "money" (any case) and every key or text
// that names the player; texts are cut to kMaxTextBytes; tables deeper than
// kMaxCleanDepth become null. `depth` is the value's own depth.
void AppendCleaned(const luav::Value& value, int depth, const PrivateText& personal, std::string& out);

}  // namespace kv::contribute
