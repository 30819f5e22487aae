// Document and Value: the values read from a Lua data file. A Document owns
// the file's bytes and an arena of compact nodes; a Value is a light view into
// it, valid while its Document lives. A finished Document is immutable and may
// be read from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "luav/arena.h"

namespace kv::luav {

enum class Kind : uint8_t {
  kAbsent,   // nil, an empty table, or nothing at all
  kBoolean,
  kNumber,   // always a 64-bit float, integers included
  kString,   // bytes as in the file, no encoding check
  kList,     // a table whose keys were exactly 1..n
  kMap,      // any other non-empty table, keyed by text
};

namespace detail {

struct Pair;

// One value in the arena. Strings point into the document's input where no
// escape had to be decoded, otherwise into the arena.
struct Slot {
  Kind kind;
  uint32_t size;  // bytes of a string, elements of a list, pairs of a map
  union {
    double number;
    bool boolean;
    const char* chars;
    const Slot* items;
    const Pair* pairs;
  };
};

// One map entry; `key` is always a string slot. A map's pairs are sorted by
// key bytes and the keys are unique.
struct Pair {
  Slot key;
  Slot value;
};

}  // namespace detail

class Value {
 public:
  // An absent value.
  constexpr Value() = default;

  Kind kind() const { return slot_ == nullptr ? Kind::kAbsent : slot_->kind; }
  bool present() const { return kind() != Kind::kAbsent; }
  bool is_boolean() const { return kind() == Kind::kBoolean; }
  bool is_number() const { return kind() == Kind::kNumber; }
  bool is_string() const { return kind() == Kind::kString; }
  bool is_list() const { return kind() == Kind::kList; }
  bool is_map() const { return kind() == Kind::kMap; }

  // The scalar, or false / 0 / "" when the value is of another kind.
  bool boolean() const { return is_boolean() && slot_->boolean; }
  double number() const { return is_number() ? slot_->number : 0; }
  std::string_view string() const {
    return is_string() ? std::string_view(slot_->chars, slot_->size)
                       : std::string_view();
  }

  // Elements of a list or entries of a map; 0 for anything else.
  size_t size() const {
    return is_list() || is_map() ? slot_->size : 0;
  }

  // A list's element at `index` (0-based: Lua position index + 1). Absent when
  // out of range or when this is not a list.
  Value operator[](size_t index) const {
    return is_list() && index < slot_->size ? Value(&slot_->items[index])
                                            : Value();
  }

  // A map's value under `key`; absent when missing or when this is not a map.
  Value Find(std::string_view key) const;
  // Whether a map has `key` (the top level of a document also keeps names
  // assigned nil, so this differs from Find(key).present() there).
  bool Contains(std::string_view key) const;

  // Iteration: a list's elements in order, a map's entries in ascending byte
  // order of their keys. Both ranges are empty for other kinds.
  class ListRange;
  class MapRange;
  ListRange items() const;
  MapRange members() const;

  // Deep equality: same kind, same scalar or same elements and entries.
  // Numbers compare as floats (so -0 equals 0).
  friend bool operator==(const Value& a, const Value& b);

 private:
  friend class Document;
  friend class Parser;
  explicit Value(const detail::Slot* slot) : slot_(slot) {}

  const detail::Slot* slot_ = nullptr;
};

// A map entry as seen through a Value.
struct Member {
  std::string_view key;
  Value value;
};

class Value::ListRange {
 public:
  class iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = Value;
    iterator() = default;
    explicit iterator(const detail::Slot* at) : at_(at) {}
    Value operator*() const { return Value(at_); }
    iterator& operator++() { ++at_; return *this; }
    iterator operator++(int) { iterator old = *this; ++at_; return old; }
    bool operator==(const iterator&) const = default;

   private:
    const detail::Slot* at_ = nullptr;
  };
  iterator begin() const { return iterator(begin_); }
  iterator end() const { return iterator(end_); }
  size_t size() const { return static_cast<size_t>(end_ - begin_); }

 private:
  friend class Value;
  ListRange(const detail::Slot* b, const detail::Slot* e) : begin_(b), end_(e) {}
  const detail::Slot* begin_;
  const detail::Slot* end_;
};

class Value::MapRange {
 public:
  class iterator {
   public:
    using difference_type = std::ptrdiff_t;
    using value_type = Member;
    iterator() = default;
    explicit iterator(const detail::Pair* at) : at_(at) {}
    Member operator*() const {
      return Member{std::string_view(at_->key.chars, at_->key.size),
                   Value(&at_->value)};
    }
    iterator& operator++() { ++at_; return *this; }
    iterator operator++(int) { iterator old = *this; ++at_; return old; }
    bool operator==(const iterator&) const = default;

   private:
    const detail::Pair* at_ = nullptr;
  };
  iterator begin() const { return iterator(begin_); }
  iterator end() const { return iterator(end_); }
  size_t size() const { return static_cast<size_t>(end_ - begin_); }

 private:
  friend class Value;
  MapRange(const detail::Pair* b, const detail::Pair* e) : begin_(b), end_(e) {}
  const detail::Pair* begin_;
  const detail::Pair* end_;
};

inline Value::ListRange Value::items() const {
  if (!is_list()) return ListRange(nullptr, nullptr);
  return ListRange(slot_->items, slot_->items + slot_->size);
}

inline Value::MapRange Value::members() const {
  if (!is_map()) return MapRange(nullptr, nullptr);
  return MapRange(slot_->pairs, slot_->pairs + slot_->size);
}

// The result of reading one Lua data file: every assigned global name with
// its value. Move-only; Values taken from it stay valid across moves.
class Document {
 public:
  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  // The globals as a map (always present, possibly with no entries). Names
  // assigned nil or {} are entries with an absent value.
  Value globals() const { return Value(root_); }
  // The value assigned to `name`; absent when never assigned or assigned nil.
  Value Find(std::string_view name) const { return globals().Find(name); }
  // Whether `name` was assigned at all.
  bool Contains(std::string_view name) const {
    return globals().Contains(name);
  }

  // Bytes held: the input plus the node arena.
  size_t MemoryUsage() const { return input_size_ + arena_.MemoryUsage(); }

 private:
  friend class Parser;
  Document(std::unique_ptr<std::string> input, Arena arena,
           const detail::Slot* root)
      : input_(std::move(input)),
        input_size_(input_->capacity()),
        arena_(std::move(arena)),
        root_(root) {}

  // Held through a pointer so that string views into it survive moves (a
  // short std::string keeps its bytes inside the object).
  std::unique_ptr<std::string> input_;
  size_t input_size_;
  Arena arena_;
  const detail::Slot* root_;
};

}  // namespace kv::luav
