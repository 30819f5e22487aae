/*
 * Parses versions of exactly three decimal parts after at most one leading 'v', and orders them
 * with Version's defaulted comparison: major first, then minor, then patch. Newer treats a
 * candidate that does not parse as never newer.
 */
#include "update/version.h"

#include <array>
#include <charconv>

namespace kv::update {

std::optional<Version> ParseVersion(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  std::array<uint64_t, 3> parts{};
  size_t index = 0;
  while (true) {
    if (index == parts.size()) return std::nullopt;
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // An empty part rejects "1..3", a trailing dot as in "1.2.3.", and empty text.
    if (part.empty()) return std::nullopt;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), parts[index]);
    // A part beyond uint64_t, such as twenty nines, fails here with an out-of-range error.
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    ++index;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (index != parts.size()) return std::nullopt;
  return Version{parts[0], parts[1], parts[2]};
}

bool Newer(std::string_view candidate, std::string_view current) {
  const auto next = ParseVersion(candidate);
  if (!next) return false;
  const auto now = ParseVersion(current);
  if (!now) return true;
  return *next > *now;
}

}  // namespace kv::update
