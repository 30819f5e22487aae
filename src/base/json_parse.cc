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

}  // namespace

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
