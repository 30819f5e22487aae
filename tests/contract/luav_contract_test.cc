// Our Lua reader and writer against the real Lua 5.1: files in the game's
// saved-variables style read to the same values Lua holds after loading them,
// and text from Marshal loads in Lua and reads back to what was written.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "luav/node.h"
#include "luav/reader.h"
#include "luav/writer.h"
#include "support/lua_canon.h"
#include "support/temp_dir.h"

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

class LuaContractTest : public ::testing::Test {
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

  testing::TempDir dir_;
};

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

// Random values for the writer, rich in the numbers and bytes that are easy
// to get wrong. No empty tables and no absent list elements: those read back
// as absent by design, which Lua cannot show.
class TreeMaker {
 public:
  explicit TreeMaker(uint32_t seed) : rng_(seed) {}

  Node Make(int depth) {
    switch (Pick(depth < 4 ? 7 : 4)) {
      case 0: return Pick(2) == 0;
      case 1: return Number();
      case 2:
      case 3: return Text();
      case 4:
      case 5: {
        Node::List list;
        for (int i = 0, n = 1 + Pick(6); i < n; ++i) list.push_back(Make(depth + 1));
        return list;
      }
      default: {
        Node::Map map;
        for (int i = 0, n = 1 + Pick(6); i < n; ++i) map[Text()] = Make(depth + 1);
        if (Pick(4) == 0) map["gone"] = Node();
        return map;
      }
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }
  Node Number() {
    static const double kSpecial[] = {
        0.1, 1e21, -0.0, 9007199254740992.0, 9007199254740993.0, 1e15, 1e15 - 1,
        5e-324, 1.7976931348623157e308, -2.5e-7, 123456.5, 1234567.5, 1.0 / 3};
    switch (Pick(4)) {
      case 0: return kSpecial[Pick(std::size(kSpecial))];
      case 1: return static_cast<int64_t>(rng_()) - (int64_t{1} << 31);
      case 2: return std::uniform_real_distribution<double>(-1, 1)(rng_) *
                     std::pow(10.0, Pick(60) - 30);
      // Multiplied unsigned: the product of two 32-bit draws may pass 2^63.
      default: return static_cast<int64_t>(static_cast<uint64_t>(rng_()) *
                                           static_cast<uint64_t>(rng_()));
    }
  }
  std::string Text() {
    static const char* kWords[] = {"contract", "basedOnSeq", "caf\xC3\xA9",
                                   "\xF0\x9F\x90\x89", "\xE6\x97\xA5\xE6\x9C\xAC", ""};
    std::string s;
    switch (Pick(3)) {
      case 0: return kWords[Pick(std::size(kWords))];
      case 1:
        for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>((i * 7 + Pick(256)) % 256));
        return s;
      default:
        for (int i = 0, n = Pick(16); i < n; ++i) s.push_back(static_cast<char>(rng_()));
        return s;
    }
  }

  std::mt19937 rng_;
};

// What reading the written text gives: integers as floats, absent map values
// gone, the sign of zero lost (the writer writes -0 as 0).
Node AsRead(const Node& node) {
  switch (node.type()) {
    case Node::Type::kInteger: return static_cast<double>(node.integer());
    case Node::Type::kFloat: return node.number() == 0 ? Node(0.0) : node;
    case Node::Type::kList: {
      Node::List list;
      for (const Node& item : node.list()) list.push_back(AsRead(item));
      return list;
    }
    case Node::Type::kMap: {
      Node::Map map;
      for (const auto& [key, value] : node.map()) {
        if (value.present()) map[key] = AsRead(value);
      }
      return map;
    }
    default: return node;
  }
}

TEST_F(LuaContractTest, LuaLoadsWhatWriterWrites) {
  constexpr uint32_t kCases = 300;
  std::vector<Node> trees;
  std::string args = "dump";
  for (uint32_t seed = 1; seed <= kCases; ++seed) {
    Node tree = TreeMaker(seed).Make(0);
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
    EXPECT_EQ(ToNode(document->Find("Inbox")), AsRead(trees[seed - 1])) << path;
  }
}

}  // namespace
}  // namespace kv::luav
