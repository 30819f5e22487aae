/*
 * Builds random luav::Node trees from a seeded mt19937 and predicts how each one reads back after
 * writing. Make recurses and draws kinds, numbers and strings through Pick, so the same seed
 * always gives the same tree. AsReadBack walks a finished tree without touching the generator.
 */
#include "support/random_lua_tree.h"

#include <cmath>
#include <iterator>

namespace kv::testing {

using luav::Node;

Node RandomLuaTree::Make(int depth) {
  // Below depth 4 the draw covers 0 to 6 (bool, number, two text slots, two list slots, map); from
  // depth 4 only the scalars 0 to 3 remain, so a tree has at most five levels.
  switch (Pick(depth < 4 ? 7 : 4)) {
    case 0: return Pick(2) == 0;
    case 1: return Number();
    case 2:
    case 3: return Text();
    case 4:
    case 5: {
      Node::List list;
      // 1 + Pick(6) gives 1 to 6 items, so a list is never empty.
      for (int i = 0, n = 1 + Pick(6); i < n; ++i) list.push_back(Make(depth + 1));
      return list;
    }
    default: {
      Node::Map map;
      // Keys come from Text, so a repeated key overwrites the earlier entry and the map may end up
      // with fewer than n entries.
      for (int i = 0, n = 1 + Pick(6); i < n; ++i) map[Text()] = Make(depth + 1);
      // One map in four also gets an absent "gone" entry, which AsReadBack drops.
      if (Pick(4) == 0) map["gone"] = Node();
      return map;
    }
  }
}

Node RandomLuaTree::Number() {
  static const double kSpecial[] = {
      0.1, 1e21, -0.0, 9007199254740992.0, 9007199254740993.0, 1e15, 1e15 - 1, 999999999999999.0,
      5e-324, 1.7976931348623157e308, -2.5e-7, -1e-7, 0.5, 123456.5, 1234567.5, 123456.75,
      1234567.25, 1.0 / 3};
  switch (Pick(4)) {
    case 0: return kSpecial[Pick(std::size(kSpecial))];
    // rng_() is below 2^32, so subtracting 2^31 centres these integers on zero, from -2^31 to 2^31
    // - 1.
    case 1: return static_cast<int64_t>(rng_()) - (int64_t{1} << 31);
    // The power of ten runs from 10^-30 to 10^29, so magnitudes span tiny fractions to huge
    // floats.
    case 2: return std::uniform_real_distribution<double>(-1, 1)(rng_) * std::pow(10.0, Pick(60) - 30);
    // Multiplied unsigned: the product of two 32-bit draws may pass 2^63.
    default: return static_cast<int64_t>(static_cast<uint64_t>(rng_()) * static_cast<uint64_t>(rng_()));
  }
}

std::string RandomLuaTree::Text() {
  static const char* kWords[] = {"contract", "basedOnSeq", "caf\xC3\xA9",
                                 "\xF0\x9F\x90\x89", "\xE6\x97\xA5\xE6\x9C\xAC", ""};
  std::string s;
  switch (Pick(3)) {
    case 0: return kWords[Pick(std::size(kWords))];
    case 1:
      // Each byte gets a fresh draw mod 256, so all 256 bytes take arbitrary values.
      for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>((i * 7 + Pick(256)) % 256));
      return s;
    default:
      for (int i = 0, n = Pick(16); i < n; ++i) s.push_back(static_cast<char>(rng_()));
      return s;
  }
}

Node AsReadBack(const Node& node) {
  switch (node.type()) {
    // Integers come back as floats, so 5 reads back as 5.0.
    case Node::Type::kInteger: return static_cast<double>(node.integer());
    // Both 0.0 and -0.0 compare equal to zero, so either one becomes +0.0; every other float stays
    // as it is.
    case Node::Type::kFloat: return node.number() == 0 ? Node(0.0) : node;
    case Node::Type::kList: {
      Node::List list;
      for (const Node& item : node.list()) list.push_back(AsReadBack(item));
      return list;
    }
    case Node::Type::kMap: {
      Node::Map map;
      for (const auto& [key, value] : node.map()) {
        // Absent values are left out of the map.
        if (value.present()) map[key] = AsReadBack(value);
      }
      return map;
    }
    default: return node;
  }
}

}  // namespace kv::testing
