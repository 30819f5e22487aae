// JSON record mapping: a record type is declared once, as a list of fields in
// the order its JSON object lists them, and one generic encoder and decoder
// do the rest (key order, omission of empty values, exact-then-case-blind key
// matching, unknown keys ignored, a wrong kind failing the whole decode).
//
//   KV_JSON_FIELDS(Quest,
//       kv::json::Field("id", &Quest::id),
//       kv::json::Field("elite", &Quest::elite, kv::json::kOmitEmpty));
//
// Records are written straight into the output text (json_writer.h) and read
// from a parsed tree (json_parse.h). A type that reads or writes itself
// specialises kv::json::Codec<T>. Stateless; safe from any thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/json_parse.h"
#include "base/json_writer.h"
#include "base/result.h"

namespace kv::json {

enum Option : unsigned {
  kNone = 0,
  kOmitEmpty = 1,  // leave the key out when the value is empty (Go's omitempty)
};

template <class C, class M>
struct FieldDef {
  std::string_view key;
  M C::*member;
  unsigned options;
};

template <class C, class M>
constexpr FieldDef<C, M> Field(std::string_view key, M C::*member, unsigned options = kNone) {
  return {key, member, options};
}

// An embedded record whose keys stand at the level of the outer record.
template <class C, class M>
struct EmbedDef {
  M C::*member;
};

template <class C, class M>
constexpr EmbedDef<C, M> Embed(M C::*member) {
  return {member};
}

// The whole number of fields that Go declares as int: 64 bits wide, as Go's
// int is on the systems the program is built for, and a type apart from
// int64_t so that decode errors name it "int" where Go's name "int64" (on
// systems where int64_t is long long the two are one type, and errors say
// "int").
using Int = long long;
static_assert(sizeof(Int) == 8);

template <class T>
struct Tag {};

#define KV_JSON_FIELDS(Type, ...) \
  inline auto JsonFields(::kv::json::Tag<Type>) { return std::make_tuple(__VA_ARGS__); }

template <class T>
concept Record = requires { JsonFields(Tag<T>{}); };

// Where a decode failed, for messages: "settings.port".
struct Path {
  const Path* parent = nullptr;
  std::string_view key;
  std::string Text() const;
};

Error TypeError(const Json& got, std::string_view want, const Path& path);
bool KeyEqualFold(std::string_view a, std::string_view b);

// Codec<T> has
//   static void Encode(const T&, Writer&);
//   static Status Decode(const Json&, T&, const Path&);  // over the current value
//   static bool Empty(const T&);                         // for kOmitEmpty
// A null leaves a scalar or a record as it was, as Go's decoder does, and
// empties lists, maps, optionals and shared records.
template <class T, class Enable = void>
struct Codec;

// ---- scalars ----

template <>
struct Codec<bool> {
  static void Encode(bool v, Writer& out) { out.Bool(v); }
  static Status Decode(const Json& in, bool& out, const Path& path) {
    if (in.is_null()) return Ok();
    if (!in.is_boolean()) return TypeError(in, "bool", path);
    out = in.get<bool>();
    return Ok();
  }
  static bool Empty(bool v) { return !v; }
};

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
  static void Encode(I v, Writer& out) {
    if constexpr (std::is_signed_v<I>) {
      out.Int(v);
    } else {
      out.Uint(v);
    }
  }
  static Status Decode(const Json& in, I& out, const Path& path) {
    if (in.is_null()) return Ok();
    if (in.is_number_unsigned()) {
      const auto v = in.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<I>::max())) {
        return TypeError(in, TypeName(), path);
      }
      out = static_cast<I>(v);
      return Ok();
    }
    if (in.is_number_integer()) {
      const auto v = in.get<int64_t>();
      if (v < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
          (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<I>::max()))) {
        return TypeError(in, TypeName(), path);
      }
      out = static_cast<I>(v);
      return Ok();
    }
    return TypeError(in, TypeName(), path);
  }
  static bool Empty(I v) { return v == 0; }
  static std::string_view TypeName() {
    return sizeof(I) == 8 && !std::is_same_v<I, Int> ? "int64" : "int";
  }
};

template <class F>
struct Codec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static void Encode(F v, Writer& out) {
    // Whole numbers are written without a fraction, as Go writes them; NaN
    // and the infinities, which JSON cannot hold, as null.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e18) {
      out.Int(static_cast<int64_t>(v));
    } else {
      out.Float(v);
    }
  }
  static Status Decode(const Json& in, F& out, const Path& path) {
    if (in.is_null()) return Ok();
    if (!in.is_number()) return TypeError(in, "float64", path);
    out = in.get<F>();
    return Ok();
  }
  static bool Empty(F v) { return v == 0; }
};

template <>
struct Codec<std::string> {
  static void Encode(const std::string& v, Writer& out) { out.String(v); }
  static Status Decode(const Json& in, std::string& out, const Path& path) {
    if (in.is_null()) return Ok();
    if (!in.is_string()) return TypeError(in, "string", path);
    out = in.get<std::string>();
    return Ok();
  }
  static bool Empty(const std::string& v) { return v.empty(); }
};

// Writes a tree as it stands (floats keep their fraction: "2.0").
void WriteTree(const Json& value, Writer& out);

// Any JSON value kept as it is.
template <>
struct Codec<Json> {
  static void Encode(const Json& v, Writer& out) { WriteTree(v, out); }
  static Status Decode(const Json& in, Json& out, const Path&) {
    out = in;
    return Ok();
  }
  static bool Empty(const Json& v) { return v.is_null(); }
};

// ---- containers ----

template <class T>
struct Codec<std::optional<T>> {
  static void Encode(const std::optional<T>& v, Writer& out) {
    if (v) {
      Codec<T>::Encode(*v, out);
    } else {
      out.Null();
    }
  }
  static Status Decode(const Json& in, std::optional<T>& out, const Path& path) {
    if (in.is_null()) {
      out.reset();
      return Ok();
    }
    T value{};
    if (out) value = *out;
    if (auto s = Codec<T>::Decode(in, value, path); !s) return s;
    out = std::move(value);
    return Ok();
  }
  static bool Empty(const std::optional<T>& v) { return !v.has_value(); }
};

// A shared record that is replaced, never edited: written like the record,
// absent when null.
template <class T>
struct Codec<std::shared_ptr<const T>> {
  static void Encode(const std::shared_ptr<const T>& v, Writer& out) {
    if (v) {
      Codec<T>::Encode(*v, out);
    } else {
      out.Null();
    }
  }
  static Status Decode(const Json& in, std::shared_ptr<const T>& out, const Path& path) {
    if (in.is_null()) {
      out.reset();
      return Ok();
    }
    auto value = std::make_shared<T>();
    if (auto s = Codec<T>::Decode(in, *value, path); !s) return s;
    out = std::move(value);
    return Ok();
  }
  static bool Empty(const std::shared_ptr<const T>& v) { return v == nullptr; }
};

template <class T>
struct Codec<std::vector<T>> {
  static void Encode(const std::vector<T>& v, Writer& out) {
    out.BeginArray();
    for (const auto& item : v) Codec<T>::Encode(item, out);
    out.EndArray();
  }
  static Status Decode(const Json& in, std::vector<T>& out, const Path& path) {
    if (in.is_null()) {
      out.clear();
      return Ok();
    }
    if (!in.is_array()) return TypeError(in, "array", path);
    std::vector<T> items;
    items.reserve(in.size());
    for (const auto& j : in) {
      T item{};
      if (auto s = Codec<T>::Decode(j, item, path); !s) return s;
      items.push_back(std::move(item));
    }
    out = std::move(items);
    return Ok();
  }
  static bool Empty(const std::vector<T>& v) { return v.empty(); }
};

// Maps are written with their keys in sorted order, as Go writes them.
template <class T>
struct Codec<std::map<std::string, T>> {
  static void Encode(const std::map<std::string, T>& v, Writer& out) {
    out.BeginObject();
    for (const auto& [key, item] : v) {
      out.Key(key);
      Codec<T>::Encode(item, out);
    }
    out.EndObject();
  }
  static Status Decode(const Json& in, std::map<std::string, T>& out, const Path& path) {
    if (in.is_null()) {
      out.clear();
      return Ok();
    }
    if (!in.is_object()) return TypeError(in, "object", path);
    for (const auto& entry : in.items()) {
      const std::string& key = entry.key();
      Path here{&path, key};
      T item{};
      if (auto s = Codec<T>::Decode(entry.value(), item, here); !s) return s;
      out[key] = std::move(item);
    }
    return Ok();
  }
  static bool Empty(const std::map<std::string, T>& v) { return v.empty(); }
};

// ---- records ----

namespace detail {

template <class C, class F>
void ForEachField(C& object, F&& visit);

template <class C, class M, class F>
void VisitField(C& object, const FieldDef<std::remove_const_t<C>, M>& field, F& visit) {
  visit(field.key, object.*(field.member), field.options);
}

template <class C, class M, class F>
void VisitField(C& object, const EmbedDef<std::remove_const_t<C>, M>& embed, F& visit) {
  ForEachField(object.*(embed.member), visit);
}

template <class C, class F>
void ForEachField(C& object, F&& visit) {
  const auto fields = JsonFields(Tag<std::remove_const_t<C>>{});
  std::apply([&](const auto&... field) { (VisitField(object, field, visit), ...); }, fields);
}

}  // namespace detail

// Writes a record as an object: its fields in declared order, empty ones
// left out where the declaration says so. For codecs of records that decode
// in their own way.
template <class T>
void WriteFields(const T& value, Writer& out) {
  out.BeginObject();
  detail::ForEachField(value, [&](std::string_view key, const auto& member, unsigned options) {
    using M = std::decay_t<decltype(member)>;
    if ((options & kOmitEmpty) && Codec<M>::Empty(member)) return;
    out.Key(key);
    Codec<M>::Encode(member, out);
  });
  out.EndObject();
}

template <Record T>
struct Codec<T> {
  static void Encode(const T& v, Writer& out) { WriteFields(v, out); }

  // Decodes over the current values: keys present replace them, absent keys
  // keep them. An exact key wins over a case-blind match.
  static Status Decode(const Json& in, T& out, const Path& path) {
    if (in.is_null()) return Ok();
    if (!in.is_object()) return TypeError(in, "object", path);
    Status status;
    for (const auto& entry : in.items()) {
      const std::string& key = entry.key();
      const Json& value = entry.value();
      bool exact = false;
      detail::ForEachField(out, [&](std::string_view field_key, auto&, unsigned) {
        if (field_key == key) exact = true;
      });
      bool done = false;
      detail::ForEachField(out, [&](std::string_view field_key, auto& member, unsigned) {
        if (done || !status.ok()) return;
        if (exact ? field_key != key : !KeyEqualFold(field_key, key)) return;
        done = true;
        using M = std::decay_t<decltype(member)>;
        Path here{&path, field_key};
        status = Codec<M>::Decode(value, member, here);
      });
      if (!status.ok()) return status;
    }
    return Ok();
  }
  static bool Empty(const T&) { return false; }
};

// ---- entry points ----

// Appends the JSON text of `value` to `out`.
template <class T>
void EncodeTo(const T& value, std::string& out, Style style = Style::kCompact) {
  Writer writer(out, style);
  Codec<T>::Encode(value, writer);
}

// JSON text as Go's encoder writes it (see json_writer.h); kIndented uses two
// spaces.
template <class T>
std::string Encode(const T& value, Style style = Style::kCompact) {
  std::string out;
  EncodeTo(value, out, style);
  return out;
}

std::string Dump(const Json& value, Style style = Style::kCompact);

// The value as a tree, for callers that work on one; read back from its text,
// so it holds what Encode writes.
template <class T>
Json ToJson(const T& value) {
  return Json::parse(Encode(value), nullptr, /*allow_exceptions=*/false);
}

template <class T>
Status FromJson(const Json& in, T& out) {
  return Codec<T>::Decode(in, out, Path{});
}

// Parses and decodes over `out`'s current values.
template <class T>
Status Decode(std::string_view text, T& out) {
  auto parsed = Parse(text);
  if (!parsed) return parsed.error();
  return FromJson(*parsed, out);
}

}  // namespace kv::json
