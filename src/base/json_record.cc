#include "base/json_record.h"

#include <fmt/format.h>

namespace kv::json {

std::string Path::Text() const {
  std::string out;
  for (const Path* p = this; p != nullptr; p = p->parent) {
    if (p->key.empty()) continue;
    out = out.empty() ? std::string(p->key) : std::string(p->key) + "." + out;
  }
  return out;
}

Error TypeError(const Json& got, std::string_view want, const Path& path) {
  std::string kind = got.is_number() ? "number" : got.type_name();
  if (got.is_boolean()) kind = "bool";
  const std::string where = path.Text();
  if (where.empty()) {
    return Error(fmt::format("json: cannot unmarshal {} into value of type {}", kind, want));
  }
  return Error(fmt::format("json: cannot unmarshal {} into field {} of type {}", kind, where, want));
}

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

Result<Json> Parse(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    std::string message = e.what();
    // "[json.exception.parse_error.101] parse error at line 1, ..." → the part
    // after the bracketed identifier.
    if (auto close = message.find("] "); !message.empty() && message[0] == '[' &&
                                         close != std::string::npos) {
      message = message.substr(close + 2);
    }
    return Error(message);
  }
}

std::string Dump(const Json& value, Style style) {
  const std::string raw = value.dump(style == Style::kIndented ? 2 : -1, ' ', false,
                                     Json::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < raw.size() && raw[i + 1] == '\x80' &&
               (raw[i + 2] == '\xA8' || raw[i + 2] == '\xA9')) {
      out += raw[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace kv::json
