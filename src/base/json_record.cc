/*
 * Holds the out-of-line helpers for record mapping: a dotted field path for decode errors, type
 * errors worded as Go words them, ASCII case-blind key comparison, and a writer that walks a
 * parsed tree node by node, so trees and records come out through one Writer in one format.
 */
#include "base/json_record.h"

#include <fmt/format.h>

namespace kv::json {

std::string Path::Text() const {
  std::string out;
  // Walks from the innermost node up through its parents and puts each key in front, so a chain of
  // root, "settings" and "port" gives "settings.port"; empty keys, such as the root's, are
  // skipped, and a lone root gives "".
  for (const Path* p = this; p != nullptr; p = p->parent) {
    if (p->key.empty()) continue;
    out = out.empty() ? std::string(p->key) : std::string(p->key) + "." + out;
  }
  return out;
}

Error TypeError(const Json& got, std::string_view want, const Path& path) {
  // Every numeric kind becomes "number" and booleans become "bool", as in Go's messages; other
  // kinds keep the tree's own type name, such as "string" or "array".
  std::string kind = got.is_number() ? "number" : got.type_name();
  if (got.is_boolean()) kind = "bool";
  const std::string where = path.Text();
  // An empty path means the failure is at the top level, so the message names the type alone.
  if (where.empty()) {
    return Error(fmt::format("json: cannot unmarshal {} into value of type {}", kind, want));
  }
  return Error(fmt::format("json: cannot unmarshal {} into field {} of type {}", kind, where, want));
}

// Folds only ASCII A to Z; every other byte, UTF-8 ones included, must match exactly.
bool KeyEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void WriteTree(const Json& value, Writer& out) {
  switch (value.type()) {
    case Json::value_t::object:
      out.BeginObject();
      for (auto it = value.begin(); it != value.end(); ++it) {
        out.Key(it.key());
        WriteTree(it.value(), out);
      }
      out.EndObject();
      return;
    case Json::value_t::array:
      out.BeginArray();
      for (const Json& item : value) WriteTree(item, out);
      out.EndArray();
      return;
    case Json::value_t::string:
      out.String(value.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      out.Bool(value.get<bool>());
      return;
    case Json::value_t::number_integer:
      out.Int(value.get<int64_t>());
      return;
    // Kept apart from Int so that values above the int64 maximum, such as 18446744073709551615,
    // are written whole.
    case Json::value_t::number_unsigned:
      out.Uint(value.get<uint64_t>());
      return;
    case Json::value_t::number_float:
      out.Float(value.get<double>());
      return;
    default:  // null; binary and discarded values never come out of our trees
      out.Null();
      return;
  }
}

std::string Dump(const Json& value, Style style) {
  std::string out;
  Writer writer(out, style);
  WriteTree(value, writer);
  return out;
}

}  // namespace kv::json
