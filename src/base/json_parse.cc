#include "base/json_parse.h"

#include <optional>

#include "base/go_text.h"

namespace kv::json {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a \uXXXX escape at the start of `text`, if there is one.
std::optional<unsigned> EscapedUnit(std::string_view text) {
  if (text.size() < 6 || text[0] != '\\' || text[1] != 'u') return std::nullopt;
  unsigned unit = 0;
  for (size_t i = 2; i < 6; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit < 0) return std::nullopt;
    unit = unit * 16 + static_cast<unsigned>(digit);
  }
  return unit;
}

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Copies `text` into `out` with its strings repaired the way Go's decoder
// reads them: a byte that is not part of valid UTF-8 becomes U+FFFD, and a
// \u escape of a surrogate that does not open a pair with the escape after
// it becomes \ufffd. Returns false, leaving `out` alone, when nothing needed
// repair. Bytes outside strings are not touched: they are the parser's to
// refuse.
bool RepairStrings(std::string_view text, std::string& out) {
  bool repaired = false;
  size_t copied = 0;  // text before this is in `out` already
  auto replace = [&](size_t at, size_t length, std::string_view with) {
    if (!repaired) {
      out.reserve(text.size() + 16);
      repaired = true;
    }
    out.append(text.substr(copied, at - copied));
    out.append(with);
    copied = at + length;
  };

  bool in_string = false;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (!in_string) {
      in_string = c == '"';
      ++i;
      continue;
    }
    if (c == '"') {
      in_string = false;
      ++i;
    } else if (c == '\\') {
      const auto unit = EscapedUnit(text.substr(i));
      if (!unit || (!IsHighSurrogate(*unit) && !IsLowSurrogate(*unit))) {
        i += 2;  // any other escape; a bad one is the parser's to refuse
        continue;
      }
      const auto second = EscapedUnit(text.substr(i + 6));
      if (IsHighSurrogate(*unit) && second && IsLowSurrogate(*second)) {
        i += 12;
        continue;
      }
      replace(i, 6, "\\ufffd");
      i += 6;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      size_t width = 0;
      const char32_t rune = decode_rune(text.substr(i), width);
      if (rune == 0xFFFD && width == 1) replace(i, 1, "\xEF\xBF\xBD");
      i += width;
    } else {
      ++i;
    }
  }
  if (repaired) out.append(text.substr(copied));
  return repaired;
}

// Where the longest string literal of a JSON text lies: the bytes between
// its quotes, and whether they are printable ASCII without escapes, so the
// parser would read them as they stand.
struct Literal {
  size_t begin = 0;
  size_t size = 0;
  bool plain = false;
};

Literal LongestLiteral(std::string_view text) {
  Literal longest;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    size_t end = i + 1;
    bool plain = true;
    while (end < text.size() && text[end] != '"') {
      const auto c = static_cast<unsigned char>(text[end]);
      if (c == '\\') {
        plain = false;
        end += 2;
        continue;
      }
      if (c < 0x20 || c >= 0x80) plain = false;
      ++end;
    }
    if (end >= text.size()) break;  // unterminated: the parser says so
    if (end - i - 1 > longest.size) longest = {i + 1, end - i - 1, plain};
    i = end;
  }
  return longest;
}

// The value at the object keys `path`, or null.
Json* At(Json& value, const std::vector<std::string>& path) {
  Json* node = &value;
  for (const auto& key : path) {
    if (!node->is_object()) return nullptr;
    const auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node;
}

// Stands in the text for the literal set aside; a text that spells it
// itself is parsed whole.
constexpr std::string_view kStandIn = "\\u0001taken\\u0001";
constexpr std::string_view kStandInValue = "\x01taken\x01";

}  // namespace

Result<ParsedTaking> ParseTaking(std::string_view text, const std::vector<std::string>& path, size_t min_size) {
  const Literal literal = LongestLiteral(text);
  if (literal.plain && literal.size >= min_size && text.find("\\u0001") == std::string_view::npos) {
    std::string rest;
    rest.reserve(text.size() - literal.size + kStandIn.size());
    rest.append(text.substr(0, literal.begin)).append(kStandIn).append(text.substr(literal.begin + literal.size));
    auto parsed = Parse(rest);
    if (!parsed) return parsed.error();
    if (Json* at = At(*parsed, path); at && at->is_string() && at->get_ref<const std::string&>() == kStandInValue) {
      *at = "";
      return ParsedTaking{std::move(*parsed), std::string(text.substr(literal.begin, literal.size))};
    }
    // The long string is elsewhere: parsed whole below.
  }
  auto parsed = Parse(text);
  if (!parsed) return parsed.error();
  ParsedTaking result{std::move(*parsed), {}};
  if (Json* at = At(result.value, path); at && at->is_string()) {
    result.taken = std::move(at->get_ref<std::string&>());
    *at = "";
  }
  return result;
}

Result<Json> Parse(std::string_view text) {
  // Go's decoder has no notion of a byte-order mark; the parser would skip it.
  if (text.starts_with(kByteOrderMark)) {
    return Error("invalid character " + quote_rune(0xEF) + " looking for beginning of value");
  }
  std::string repaired;
  if (RepairStrings(text, repaired)) text = repaired;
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

}  // namespace kv::json
