// Lenient JSON types of the addon's Snapshot: values the addon may write in
// more than one shape, each deciding for itself what it accepts instead of
// failing the whole snapshot. Plain values and stateless codecs; safe to use
// from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json_record.h"

namespace kv::contract {

// A whole number the addon may have computed as a fraction: any JSON number
// is taken, rounded to the nearest integer with halves away from zero
// (beyond the 64-bit range it stops at the nearest end). Null leaves it as it
// was; anything else that is not a number fails the decode.
struct LenientInt {
  constexpr LenientInt() = default;
  constexpr LenientInt(int64_t v) : value(v) {}  // NOLINT: a plain number
  constexpr operator int64_t() const { return value; }  // NOLINT

  int64_t value = 0;
};

// A text the addon may have written as a number: a string is taken as it is,
// a number in plain decimal with the fewest digits (3 gives "3", 1e21 gives a
// 1 and 21 zeros). Null leaves it as it was; anything else gives the empty
// text. Never fails.
struct LenientText {
  LenientText() = default;
  LenientText(std::string v) : value(std::move(v)) {}  // NOLINT
  LenientText(const char* v) : value(v) {}             // NOLINT
  operator const std::string&() const { return value; }  // NOLINT
  bool empty() const { return value.empty(); }

  std::string value;
};

// A list whose elements decode one by one: an element that fails to decode,
// or that KeepInList(element) refuses, is left out; a value that is not a
// list gives an empty list. Never fails. Element types provide
// `bool KeepInList(const T&)` beside their declaration.
template <class T>
class LenientList : public std::vector<T> {
 public:
  using std::vector<T>::vector;
};

// A helper for records that decide per field what a failure means (they are
// written with json::WriteFields). It uses the record's one field list, so
// the JSON shape is still declared once.

// Decodes a JSON object into `out` with the record codec's key matching (an
// exact key first, else one that differs only in letter case; unknown keys
// ignored), but decodes each key on its own: a field whose value fails is
// reset to its zero value and the other keys still decode. Returns false if
// `in` is not an object or any field failed.
template <class T>
bool DecodeFieldwise(const json::Json& in, T& out, const json::Path& path) {
  if (!in.is_object()) return false;
  bool all_decoded = true;
  for (const auto& entry : in.items()) {
    const std::string& key = entry.key();
    const json::Json& value = entry.value();
    bool exact = false;
    json::detail::ForEachField(out, [&](std::string_view field_key, auto&, unsigned) {
      if (field_key == key) exact = true;
    });
    bool done = false;
    json::detail::ForEachField(out, [&](std::string_view field_key, auto& member, unsigned) {
      if (done) return;
      if (exact ? field_key != key : !json::KeyEqualFold(field_key, key)) return;
      done = true;
      using M = std::decay_t<decltype(member)>;
      json::Path here{&path, field_key};
      if (!json::Codec<M>::Decode(value, member, here).ok()) {
        member = M{};
        all_decoded = false;
      }
    });
  }
  return all_decoded;
}

}  // namespace kv::contract

namespace kv::json {

template <>
struct Codec<contract::LenientInt> {
  static void Encode(contract::LenientInt v, Writer& out) { out.Int(v.value); }
  static Status Decode(const Json& in, contract::LenientInt& out, const Path& path);
  static bool Empty(contract::LenientInt v) { return v.value == 0; }
};

template <>
struct Codec<contract::LenientText> {
  static void Encode(const contract::LenientText& v, Writer& out) { out.String(v.value); }
  static Status Decode(const Json& in, contract::LenientText& out, const Path& path);
  static bool Empty(const contract::LenientText& v) { return v.value.empty(); }
};

template <class T>
struct Codec<contract::LenientList<T>> {
  static void Encode(const contract::LenientList<T>& v, Writer& out) {
    Codec<std::vector<T>>::Encode(v, out);
  }
  static Status Decode(const Json& in, contract::LenientList<T>& out, const Path& path) {
    out.clear();
    if (!in.is_array()) return Ok();
    for (const Json& element : in) {
      T item{};
      if (!Codec<T>::Decode(element, item, path).ok()) continue;
      if (!KeepInList(item)) continue;
      out.push_back(std::move(item));
    }
    return Ok();
  }
  static bool Empty(const contract::LenientList<T>& v) { return v.empty(); }
};

}  // namespace kv::json
