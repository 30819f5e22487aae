// Release versions: "major.minor.patch", optionally after one leading "v",
// each part a decimal number, and the rule that decides whether a release
// is newer than the running program. Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv::update {

struct Version {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;

  auto operator<=>(const Version&) const = default;
};

// The version in `text`, or nothing when it is not a release version
// (wrong number of parts, anything but digits, a part too large).
std::optional<Version> ParseVersion(std::string_view text);

// Whether `candidate` is a later release than `current`. A candidate that
// does not parse is never newer; a current version that does not parse
// makes every valid candidate newer (the updater refuses to run at all in
// that case, see Updater::Enabled).
bool Newer(std::string_view candidate, std::string_view current);

}  // namespace kv::update
