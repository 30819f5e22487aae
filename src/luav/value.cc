/*
 * Gives map lookup and deep equality for Value. Find and Contains both use FindPair, which depends
 * on a map's pairs being sorted by key bytes with unique keys. Equality recurses through list
 * elements and map entries.
 */
#include "luav/value.h"

#include <algorithm>

namespace kv::luav {

namespace {

std::string_view KeyOf(const detail::Pair& pair) {
  return std::string_view(pair.key.chars, pair.key.size);
}

// Small maps (most records) are scanned; larger ones are searched by halves.
constexpr uint32_t kLinearSearchLimit = 8;

// Maps of up to eight pairs are scanned in order, and larger ones are binary searched. Either way
// the result is null when the key is missing.
const detail::Pair* FindPair(const detail::Slot* map, std::string_view key) {
  const detail::Pair* begin = map->pairs;
  const detail::Pair* end = begin + map->size;
  if (map->size <= kLinearSearchLimit) {
    for (const detail::Pair* p = begin; p != end; ++p) {
      if (KeyOf(*p) == key) return p;
    }
    return nullptr;
  }
  // string_view compares chars as unsigned bytes, matching the sort order of the pairs;
  // lower_bound gives a correct answer only because of that sort.
  const detail::Pair* it = std::lower_bound(
      begin, end, key,
      [](const detail::Pair& pair, std::string_view k) { return KeyOf(pair) < k; });
  return it != end && KeyOf(*it) == key ? it : nullptr;
}

}  // namespace

Value Value::Find(std::string_view key) const {
  if (!is_map()) return Value();
  const detail::Pair* pair = FindPair(slot_, key);
  return pair == nullptr ? Value() : Value(&pair->value);
}

bool Value::Contains(std::string_view key) const {
  return is_map() && FindPair(slot_, key) != nullptr;
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Kind::kAbsent:
      return true;
    case Kind::kBoolean:
      return a.boolean() == b.boolean();
    case Kind::kNumber:
      // Numbers compare as doubles, so -0 equals 0.
      return a.number() == b.number();
    case Kind::kString:
      return a.string() == b.string();
    case Kind::kList:
      // Each element pair is compared with this same operator, so nested lists and maps are
      // compared all the way down.
      return std::ranges::equal(a.items(), b.items());
    case Kind::kMap:
      return std::ranges::equal(a.members(), b.members(),
                                [](const Member& x, const Member& y) {
                                  return x.key == y.key && x.value == y.value;
                                });
  }
  return false;
}

}  // namespace kv::luav
