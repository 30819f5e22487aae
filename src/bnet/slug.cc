/*
 * Builds, checks and converts character slugs. Slug trims both parts, rewrites a realm surname,
 * checks each part against the name pattern and lower-cases the joined text. ValidSlug bounds
 * every slug that SlugPath percent-encodes into a path or that SlugFromPath reads back. In the
 * realm-name form the path is realm then name, split and joined at the slug's first hyphen.
 */
#include "bnet/slug.h"


#include <re2/re2.h>

#include "base/go_text.h"
#include "base/rune_case.h"

namespace kv::bnet {

namespace {

const RE2& NamePartPattern() {
  static const RE2 pattern(R"(^[\p{L}\p{M}'-]+$)");
  return pattern;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// A realm's name as its slug: blanks become one hyphen, apostrophes go.
std::string RealmPart(std::string_view realm) {
  std::string out;
  bool blank = false;
  for (char c : realm) {
    if (IsSpace(c)) {
      blank = true;
      continue;
    }
    if (c == '\'') continue;
    // A hyphen goes in only between kept characters, so leading blanks add none and a run of
    // blanks adds one: "Crusader  Strike" gives "Crusader-Strike".
    if (blank && !out.empty()) out += '-';
    blank = false;
    out += c;
  }
  return out;
}

void AppendPathEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~' || c == '\'') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The byte's high and low four bits pick two hex digits, so '/' (0x2F) becomes "%2F"; each
      // byte of a multi-byte UTF-8 letter is escaped this way.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

std::string PercentDecode(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string Lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    size_t width = 0;
    char32_t rune = decode_rune(text, width);
    // A one-byte replacement rune marks a byte that is not valid UTF-8; that byte is copied rather
    // than replaced.
    if (rune == 0xFFFD && width == 1) {
      out += text.front();  // invalid bytes stay as they are
    } else {
      append_rune(out, LowerRune(rune));
    }
    text.remove_prefix(width);
  }
  return out;
}

bool ValidNamePart(std::string_view text) {
  return !text.empty() && RE2::FullMatch(text, NamePartPattern());
}

std::string Slug(std::string_view name, std::string_view surname, SlugForm form) {
  name = Trim(name);
  surname = Trim(surname);
  std::string second =
      form == SlugForm::kRealmName ? RealmPart(surname) : std::string(surname);
  if (!ValidNamePart(name)) return "";
  // The check runs on the converted realm part, so "Zul'jin" passes as "Zuljin". A surname that
  // was non-empty must still leave a valid part, so "''" gives an empty slug.
  if (!surname.empty() && !ValidNamePart(second)) return "";
  std::string slug(name);
  if (!second.empty()) slug += "-" + second;
  return Lower(slug);
}

bool ValidSlug(std::string_view slug) {
  return !slug.empty() && slug.size() <= kMaxSlugBytes && ValidNamePart(slug) &&
         Lower(slug) == slug;
}

std::string SlugPath(std::string_view slug, SlugForm form) {
  if (!ValidSlug(slug)) return "";
  std::string path;
  if (form == SlugForm::kSegment) {
    AppendPathEscaped(path, slug);
    return path;
  }
  const size_t hyphen = slug.find('-');
  // The realm form needs a name before the first hyphen and a realm after it. For example,
  // "thrall-crusader-strike" splits at index 6 and gives "crusader-strike/thrall".
  if (hyphen == 0 || hyphen == std::string_view::npos || hyphen + 1 == slug.size()) return "";
  AppendPathEscaped(path, slug.substr(hyphen + 1));
  path += '/';
  AppendPathEscaped(path, slug.substr(0, hyphen));
  return path;
}

std::string SlugFromPath(std::string_view path, SlugForm form) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::string slug;
  if (form == SlugForm::kSegment) {
    slug = Lower(PercentDecode(path));
  } else {
    const size_t slash = path.find('/');
    if (slash == std::string_view::npos || path.find('/', slash + 1) != std::string_view::npos) {
      return "";
    }
    const std::string name = PercentDecode(path.substr(slash + 1));
    // A hyphenated name is refused, since SlugPath would later split the rebuilt slug at that
    // hyphen instead of before the realm.
    if (name.find('-') != std::string::npos) return "";
    slug = Lower(name + "-" + PercentDecode(path.substr(0, slash)));
  }
  // The decoded text must pass ValidSlug, so an encoded slash or any other byte outside the
  // pattern yields an empty string.
  return ValidSlug(slug) ? slug : "";
}

}  // namespace kv::bnet
