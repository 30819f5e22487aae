// Our Lua reader and writer against the real Lua 5.1: files in the game's
// saved-variables style read to the same values Lua holds after loading them,
// and text from Marshal loads in Lua and reads back to what was written.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "luav/node.h"
#include "luav/reader.h"
#include "luav/writer.h"
#include "lua51_test_fixture.h"
#include "support/lua_canon.h"
#include "support/random_lua_tree.h"

namespace kv::luav {
namespace {

using testing::ReadFileBytes;

// The canonical text that tests/support/sv_writer.lua prints for what Lua
// holds.
std::string Canon(Value value) {
  switch (value.kind()) {
    case Kind::kAbsent:
      return "nil";
    case Kind::kBoolean:
      return testing::CanonBoolean(value.boolean());
    case Kind::kNumber:
      return testing::CanonNumber(value.number());
    case Kind::kString:
      return testing::CanonString(value.string());
    case Kind::kList: {
      std::vector<std::string> items;
      for (Value item : value.items()) items.push_back(Canon(item));
      return testing::CanonList(items);
    }
    case Kind::kMap: {
      std::vector<std::pair<std::string, std::string>> entries;
      for (const Member& m : value.members()) {
        entries.emplace_back(std::string(m.key), Canon(m.value));
      }
      return testing::CanonMap(std::move(entries));
    }
  }
  return "?";
}

std::string CanonDocument(const Document& document) {
  std::vector<std::string> lines;
  for (const Member& m : document.globals().members()) {
    if (m.value.present()) {
      lines.push_back(fmt::format("{}={}\n", testing::HexBytes(m.key), Canon(m.value)));
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line;
  return out.empty() ? "\n" : out;
}

using LuaContractTest = testing::Lua51Test;

TEST_F(LuaContractTest, ReaderSeesWhatLuaHolds) {
  constexpr int kCases = 300;
  for (int seed : {20240501, 7}) {
    // Join makes the parent folders of the path it is given.
    std::string folder = dir_.Join(fmt::format("gen{}/case", seed));
    folder.resize(folder.rfind('/'));
    ASSERT_TRUE(RunLua(fmt::format("gen {} {} '{}'", seed, kCases, folder)));
    for (int n = 1; n <= kCases; ++n) {
      std::string path = fmt::format("{}/case_{}.lua", folder, n);
      auto document = ParseFile(ReadFileBytes(path));
      ASSERT_TRUE(document.ok()) << path << ": " << document.error().Text();
      EXPECT_EQ(CanonDocument(*document), ReadFileBytes(path + ".dump")) << path;
    }
  }
}

TEST_F(LuaContractTest, LuaLoadsWhatWriterWrites) {
  constexpr uint32_t kCases = 300;
  std::vector<Node> trees;
  std::string args = "dump";
  for (uint32_t seed = 1; seed <= kCases; ++seed) {
    Node tree = testing::RandomLuaTree(seed).Make();
    auto text = Marshal(tree);
    ASSERT_TRUE(text.ok()) << seed << ": " << text.error().Text();
    std::string path =
        dir_.Write(fmt::format("w{}.lua", seed), fmt::format("Inbox = {}\n", *text));
    args += fmt::format(" '{}'", path);
    trees.push_back(std::move(tree));
  }
  ASSERT_TRUE(RunLua(args));
  for (uint32_t seed = 1; seed <= kCases; ++seed) {
    std::string path = dir_.Join(fmt::format("w{}.lua", seed));
    auto document = ParseFile(ReadFileBytes(path));
    ASSERT_TRUE(document.ok()) << path << ": " << document.error().Text();
    EXPECT_EQ(CanonDocument(*document), ReadFileBytes(path + ".dump")) << path;
    EXPECT_EQ(ToNode(document->Find("Inbox")), testing::AsReadBack(trees[seed - 1])) << path;
  }
}

}  // namespace
}  // namespace kv::luav
