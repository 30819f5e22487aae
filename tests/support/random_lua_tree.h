// RandomLuaTree: random Lua values for tests of the writer, rich in the
// numbers and bytes that are easy to get wrong, and AsReadBack, what reading
// the written text gives. Each tree is made from its seed alone; a
// RandomLuaTree is used by one thread.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "luav/node.h"

namespace kv::testing {

class RandomLuaTree {
 public:
  explicit RandomLuaTree(uint32_t seed) : rng_(seed) {}

  // A value with no empty tables and no absent list elements, since those
  // read back as absent by design; map entries may be absent.
  luav::Node Make(int depth = 0);

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  luav::Node Number();
  std::string Text();

  std::mt19937 rng_;
};

// What reading the written text of `node` gives: integers as floats, absent
// map values gone, the sign of zero lost (the writer writes -0 as 0).
luav::Node AsReadBack(const luav::Node& node);

}  // namespace kv::testing
