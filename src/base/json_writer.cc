/*
 * Builds JSON text in a caller's string as values are written one call at a time, escaping strings
 * as Go does. Each scalar and each Open goes through BeforeValue, which either follows a Key or
 * calls NextItem to add the comma and, when indented, the line break. Open and Close move depth_
 * and container_empty_, which NextItem and NewLine read. Quoted copies string bytes in runs and
 * breaks a run only where an escape or a replacement is needed.
 */
#include "base/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/go_text.h"

namespace kv::json {
namespace {

// What an ASCII byte needs inside a string: kCopy, or the escape to write.
constexpr char kCopy = 0;
constexpr char kHexEscape = 'u';

// Indexed by byte value: kCopy for a byte copied as it is, 'u' for the six-character hex escape,
// or the letter that follows a backslash.
constexpr std::array<char, 128> MakeAsciiEscapes() {
  std::array<char, 128> table{};
  // Every control byte below 0x20 starts as a hex escape, and the five with short forms are then
  // overwritten.
  for (int c = 0; c < 0x20; ++c) table[c] = kHexEscape;
  table['\b'] = 'b';
  table['\f'] = 'f';
  table['\n'] = 'n';
  table['\r'] = 'r';
  table['\t'] = 't';
  table['"'] = '"';
  table['\\'] = '\\';
  // Go escapes these so that the text is safe inside HTML.
  table['<'] = kHexEscape;
  table['>'] = kHexEscape;
  table['&'] = kHexEscape;
  return table;
}
constexpr std::array<char, 128> kAsciiEscapes = MakeAsciiEscapes();

void AppendHexEscape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escape[6] = {'\\', 'u', kHex[(code >> 12) & 0xF], kHex[(code >> 8) & 0xF],
                          kHex[(code >> 4) & 0xF], kHex[code & 0xF]};
  out.append(escape, 6);
}

}  // namespace

void Writer::Null() {
  BeforeValue();
  out_ += "null";
}

void Writer::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
}

void Writer::Int(int64_t value) {
  BeforeValue();
  // 24 bytes hold the 20 characters of the most negative int64.
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, static_cast<size_t>(end - buffer));
}

void Writer::Uint(uint64_t value) {
  BeforeValue();
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  out_.append(buffer, static_cast<size_t>(end - buffer));
}

void Writer::Float(double value) {
  if (!std::isfinite(value)) {
    Null();
    return;
  }
  BeforeValue();
  // nlohmann's Grisu2 digits: the same text its tree writer has always given.
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out_.append(buffer, static_cast<size_t>(end - buffer));
}

void Writer::String(std::string_view value) {
  BeforeValue();
  Quoted(value);
}

void Writer::BeginObject() { Open('{'); }

void Writer::Key(std::string_view key) {
  NextItem();
  Quoted(key);
  if (indented_) {
    out_ += ": ";
  } else {
    out_ += ':';
  }
  // The next value's BeforeValue sees this flag and writes no comma or line break.
  after_key_ = true;
}

void Writer::EndObject() { Close('}'); }

void Writer::BeginArray() { Open('['); }

void Writer::EndArray() { Close(']'); }

void Writer::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  ++depth_;
  container_empty_ = true;
}

void Writer::Close(char bracket) {
  --depth_;
  // An empty container closes right after its open bracket, so [] and {} stay on one line.
  if (!container_empty_ && indented_) NewLine();
  out_ += bracket;
  // The closed container is an item of its parent, so the parent's next item gets a comma.
  container_empty_ = false;
}

void Writer::NextItem() {
  if (!container_empty_) out_ += ',';
  container_empty_ = false;
  if (indented_) NewLine();
}

void Writer::NewLine() {
  out_ += '\n';
  out_.append(2 * static_cast<size_t>(depth_), ' ');
}

void Writer::Quoted(std::string_view text) {
  out_ += '"';
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* run = p;  // start of the bytes still to copy as they are
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      const char escape = kAsciiEscapes[c];
      if (escape == kCopy) {
        ++p;
        continue;
      }
      // Flushes the pending run before the escape; run then restarts after this byte.
      out_.append(run, p);
      if (escape == kHexEscape) {
        AppendHexEscape(out_, c);
      } else {
        const char pair[2] = {'\\', escape};
        out_.append(pair, 2);
      }
      run = ++p;
      continue;
    }
    size_t width = 0;
    const char32_t rune = decode_rune(std::string_view(p, static_cast<size_t>(end - p)), width);
    // A one-byte U+FFFD result marks an undecodable byte, while a real U+FFFD in the text is three
    // bytes long and is copied.
    const bool invalid = rune == 0xFFFD && width == 1;
    // Line and paragraph separators end a line in JavaScript.
    if (!invalid && rune != 0x2028 && rune != 0x2029) {
      p += width;
      continue;
    }
    out_.append(run, p);
    if (invalid) {
      out_ += "\xEF\xBF\xBD";
    } else {
      AppendHexEscape(out_, rune);
    }
    p += width;
    run = p;
  }
  out_.append(run, p);
  out_ += '"';
}

}  // namespace kv::json
