#include "contract/clean.h"

#include "base/go_text.h"

namespace kv::contract {

namespace {

constexpr char32_t kBadRune = 0xFFFD;

// White space in Unicode's sense (the space separators plus the ASCII and
// Latin-1 layout characters), as the game's text never needs more than one.
bool IsSpace(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// The rune at the start of `text` and its width; an invalid byte is reported
// as width 1 with `valid` false.
char32_t NextRune(std::string_view text, size_t& width, bool& valid) {
  const char32_t r = decode_rune(text, width);
  valid = !(r == kBadRune && width == 1);
  return r;
}

}  // namespace

std::string Clean(std::string_view text, size_t max_bytes) {
  std::string out;
  out.reserve(text.size() < max_bytes ? text.size() : max_bytes);
  bool pending_space = false;  // white space seen since the last word
  while (!text.empty()) {
    size_t width = 0;
    bool valid = false;
    char32_t r = NextRune(text, width, valid);
    const std::string_view bytes = text.substr(0, width);
    text.remove_prefix(width);
    if (!valid) continue;
    if (r < 32 || r == 127) r = ' ';
    if (IsSpace(r)) {
      pending_space = !out.empty();
      continue;
    }
    if (pending_space) {
      out.push_back(' ');
      pending_space = false;
    }
    if (r == '|') {
      out.push_back('/');
    } else {
      out.append(bytes);
    }
  }
  if (out.size() <= max_bytes) return out;
  if (max_bytes < 3) {
    // No room for the ellipsis: just the whole characters that fit.
    size_t cut = max_bytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    return out;
  }
  size_t cut = max_bytes - 3;
  while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
  out.resize(cut);
  out += "...";
  return out;
}

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty()) {
    size_t width = 0;
    bool valid = false;
    const char32_t r = NextRune(text, width, valid);
    if (!valid || !IsSpace(r)) break;
    text.remove_prefix(width);
  }
  while (!text.empty()) {
    // Step back to the start of the last character.
    size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 &&
           (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
      --start;
    }
    size_t width = 0;
    bool valid = false;
    const char32_t r = NextRune(text.substr(start), width, valid);
    if (!valid || start + width != text.size() || !IsSpace(r)) break;
    text.remove_suffix(width);
  }
  return text;
}

}  // namespace kv::contract
