/*
 * Renders a JSON value as Lua table text in the game's saved-variables layout, and builds a sample
 * KorvelSync value to feed it. Write recurses, and its depth sets the tab indentation; LuaString
 * quotes keys and strings.
 */
#include "support/saved_variables.h"

#include <fmt/format.h>

namespace kv::testing {
namespace {

std::string LuaString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      // Only backslash, double quote, newline and carriage return are escaped; every other byte,
      // other control bytes included, is copied raw.
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

void Write(const json::Json& value, int depth, std::string& out) {
  // Entries sit one tab deeper than their closing brace: at depth 0 the entries get one tab and
  // the brace none.
  const std::string indent(depth + 1, '\t');
  if (value.is_object()) {
    out += "{\n";
    for (auto it = value.begin(); it != value.end(); ++it) {
      out += indent + "[" + LuaString(it.key()) + "] = ";
      Write(it.value(), depth + 1, out);
      out += ",\n";
    }
    out += std::string(depth, '\t') + "}";
  } else if (value.is_array()) {
    out += "{\n";
    for (size_t i = 0; i < value.size(); ++i) {
      out += indent;
      Write(value[i], depth + 1, out);
      // Positions are 1-based, so [7,8] at depth 0 becomes "{\n\t7, -- [1]\n\t8, -- [2]\n}".
      out += fmt::format(", -- [{}]\n", i + 1);
    }
    out += std::string(depth, '\t') + "}";
  } else if (value.is_string()) {
    out += LuaString(value.get<std::string>());
  } else if (value.is_boolean()) {
    out += value.get<bool>() ? "true" : "false";
  } else if (value.is_number_float()) {
    // Floats print with 14 significant digits, so 0.1 prints as 0.1; integers go through dump
    // below and keep every digit.
    out += fmt::format("{:.14g}", value.get<double>());
  } else if (value.is_number()) {
    out += value.dump();
  } else {
    // JSON null becomes nil.
    out += "nil";
  }
}

}  // namespace

std::string SavedVariablesText(const json::Json& sync) {
  std::string out = "\nKorvelSync = ";
  Write(sync, 0, out);
  return out + "\nKorvelCharDB = nil\n";
}

json::Json SampleSync(int seq, int request_seq, const std::string& reason, int64_t saved_at,
                      int level, const std::string& key) {
  json::Json sync = {{"contract", 1},    {"seq", seq},           {"requestSeq", request_seq},
                     {"reason", reason}, {"savedAt", saved_at}};
  // The name is the key up to its first '-', so "Thrall-Whitemane" gives "Thrall"; a key with no
  // '-' is used whole.
  sync["character"] = {{"key", key}, {"name", key.substr(0, key.find('-'))}, {"level", level},
                       {"xp", 1000},  {"xpMax", 8800}, {"money", 123456}};
  sync["location"] = {{"zone", "The Barrens"}};
  sync["quests"] =
      json::Json::array({{{"id", 870}, {"title", "The Forgotten Pools"}, {"level", 18}}});
  return sync;
}

}  // namespace kv::testing
