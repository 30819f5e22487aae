// Lua51Test: the fixture of the tests that hold our Lua data against the
// real Lua 5.1, through tests/support/sv_writer.lua. Skips when lua5.1 is
// not installed; each test gets a fresh folder.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

namespace kv::testing {

class Lua51Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string(KV_LUA51).empty() || std::string(KV_LUA51).ends_with("NOTFOUND")) {
      GTEST_SKIP() << "lua5.1 is not installed";
    }
  }
  // Runs sv_writer.lua with `args`; true on success.
  bool RunLua(const std::string& args) {
    std::string command = fmt::format("'{}' '{}' {}", KV_LUA51, KV_SV_WRITER, args);
    return std::system(command.c_str()) == 0;
  }

  TempDir dir_;
};

}  // namespace kv::testing
