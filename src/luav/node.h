// Node: a plain value tree that the program builds and hands to Marshal
// (absent, boolean, integer, float, string, list, map from text). A Node owns
// its children; it is a value type, safe to share between threads read-only.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "luav/value.h"

namespace kv::luav {

class Node {
 public:
  using List = std::vector<Node>;
  using Map = std::map<std::string, Node, std::less<>>;

  enum class Type {
    kAbsent,
    kBoolean,
    kInteger,
    kFloat,
    kString,
    kList,
    kMap,
    // A C++ value Lua data cannot carry as it is (an unsigned 64-bit integer
    // may exceed every signed one; a 32-bit or extended float would not read
    // back as the caller's own value). Kept so the writer can name it.
    kUnsupported,
  };

  Node() = default;  // absent
  Node(std::nullptr_t) {}  // NOLINT: absent, as nil
  Node(bool value) : v_(value) {}  // NOLINT
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Node(T value) {  // NOLINT
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
      v_ = Unsupported{"uint64_t"};
    } else {
      v_ = static_cast<int64_t>(value);
    }
  }
  template <std::floating_point T>
  Node(T value) {  // NOLINT
    if constexpr (std::same_as<T, double>) {
      v_ = value;
    } else if constexpr (std::same_as<T, float>) {
      v_ = Unsupported{"float"};
    } else {
      v_ = Unsupported{"long double"};
    }
  }
  Node(std::string value) : v_(std::move(value)) {}  // NOLINT
  Node(std::string_view value) : v_(std::string(value)) {}  // NOLINT
  Node(const char* value) : v_(std::string(value)) {}  // NOLINT
  Node(List value) : v_(std::move(value)) {}  // NOLINT
  Node(Map value) : v_(std::move(value)) {}  // NOLINT

  Type type() const { return static_cast<Type>(v_.index()); }
  bool present() const { return type() != Type::kAbsent; }

  // Accessors; each requires the matching type().
  bool boolean() const { return std::get<bool>(v_); }
  int64_t integer() const { return std::get<int64_t>(v_); }
  double number() const { return std::get<double>(v_); }
  const std::string& string() const { return std::get<std::string>(v_); }
  const List& list() const { return std::get<List>(v_); }
  List& list() { return std::get<List>(v_); }
  const Map& map() const { return std::get<Map>(v_); }
  Map& map() { return std::get<Map>(v_); }
  // The C++ type of an unsupported value, as the writer names it.
  const std::string& type_name() const { return std::get<Unsupported>(v_).name; }

  friend bool operator==(const Node&, const Node&) = default;

 private:
  struct Unsupported {
    std::string name;
    friend bool operator==(const Unsupported&, const Unsupported&) = default;
  };
  // The alternatives' order matches Type.
  std::variant<std::monostate, bool, int64_t, double, std::string, List, Map,
               Unsupported>
      v_;
};

// A copy of a value read by ParseFile: numbers become floats, lists and maps
// keep their elements and entries.
Node ToNode(const Value& value);

}  // namespace kv::luav
