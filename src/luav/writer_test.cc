/*
 * Tests Marshal and Quote in two ways: against exact expected text, and by reading the output back
 * with ParseFile. Scalar cases pin the number format, refusal cases pin the error messages, and
 * table cases pin layout, key order and skipped absent members. The round-trip cases check that
 * every byte value, maps that end up empty, and random trees come back as the reader would give
 * them. Write folds a failure into text starting with "error: ", so successes and failures share
 * one case table.
 */
#include "luav/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "luav/reader.h"
#include "support/random_lua_tree.h"

namespace kv::luav {
namespace {

std::string Write(const Node& node) {
  auto text = Marshal(node);
  return text.ok() ? *text : "error: " + text.error().Text();
}

// Integers print exactly, including 9007199254740993, which a double cannot hold. A float with a
// whole value prints with no fraction, and -0.0 prints as 0. Floats switch to exponent form at
// 1e15, or when the digits need it: 999999999999999.0 stays plain, while 1234567.5 gives
// 1.2345675e+06.
TEST(MarshalTest, Scalars) {
  struct Case {
    Node node;
    const char* want;
  } cases[] = {
      {Node(), "nil"},
      {nullptr, "nil"},
      {true, "true"},
      {false, "false"},
      {0, "0"},
      {-42, "-42"},
      {int64_t{9007199254740993}, "9007199254740993"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
      {uint32_t{4000000000}, "4000000000"},
      {3.0, "3"},
      {-2.0, "-2"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {1e20, "1e+20"},
      {1e15, "1e+15"},
      {999999999999999.0, "999999999999999"},
      {1234567.5, "1.2345675e+06"},
      {0.00001, "1e-05"},
      {"plain", "\"plain\""},
      {"it's", "\"it's\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.node), c.want);
  }
}

// The uint32_t value 4000000000 writes among the scalars, but uint64_t, float and long double are
// refused by type name, whatever their value.
TEST(MarshalTest, Refusals) {
  struct Case {
    Node node;
    const char* want;
  } cases[] = {
      {std::nan(""), "error: can't write NaN to lua"},
      {std::numeric_limits<double>::infinity(), "error: can't write +Inf to lua"},
      {-std::numeric_limits<double>::infinity(), "error: can't write -Inf to lua"},
      {uint64_t{1}, "error: can't write uint64_t to lua"},
      {1.5f, "error: can't write float to lua"},
      {1.5L, "error: can't write long double to lua"},
      // The whole text fails, also when the bad value sits deep inside.
      {Node::Map{{"a", 1}, {"b", Node::List{1, std::nan("")}}},
       "error: can't write NaN to lua"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Write(c.node), c.want);
  }
}

TEST(MarshalTest, Tables) {
  // Even an empty table gets a line break before its closing brace.
  EXPECT_EQ(Write(Node::List{}), "{\n}");
  EXPECT_EQ(Write(Node::Map{}), "{\n}");
  EXPECT_EQ(Write(Node::List{1, "a", Node()}), "{\n  1,\n  \"a\",\n  nil,\n}");
  // Keys sort by byte value, so "B" (66) comes before "a" (97) and "b".
  EXPECT_EQ(Write(Node::Map{{"b", 1}, {"a", 2}, {"B", 3}}),
            "{\n  [\"B\"] = 3,\n  [\"a\"] = 2,\n  [\"b\"] = 1,\n}");
  EXPECT_EQ(Write(Node::Map{{"gone", Node()}, {"kept", true}}),
            "{\n  [\"kept\"] = true,\n}");
  EXPECT_EQ(Write(Node::Map{{"gone", Node()}}), "{\n}");
  // The UTF-8 key begins with byte 0xC3, above "z", so it sorts last.
  EXPECT_EQ(Write(Node::Map{{"\xC3\xA9", 1}, {"z", 2}}),
            "{\n  [\"z\"] = 2,\n  [\"\xC3\xA9\"] = 1,\n}");
  // Each nested table indents its entries two spaces deeper than its own closing brace, and an
  // empty list inside a list still spans two lines.
  Node top = Node::Map{
      {"contract", 1},
      {"characters", Node::Map{{"Thrall-Whitemane", Node::Map{{"seq", 7}}},
                               {"list", Node::List{Node::List{}}}}}};
  EXPECT_EQ(Write(top),
            "{\n"
            "  [\"characters\"] = {\n"
            "    [\"Thrall-Whitemane\"] = {\n"
            "      [\"seq\"] = 7,\n"
            "    },\n"
            "    [\"list\"] = {\n"
            "      {\n"
            "      },\n"
            "    },\n"
            "  },\n"
            "  [\"contract\"] = 1,\n"
            "}");
}

// The reader can make an empty map (all its keys were tables); it is written
// as {} and so reads back absent, at any depth, with the reader's list rules
// applied to what remains.
TEST(MarshalTest, EmptyMapsReadBackAbsentAtAnyDepth) {
  struct Case {
    const char* read;
    const char* read_back_as;
  };
  const Case cases[] = {
      {"X = { [{1}] = 2 }", "X = nil"},
      {"X = { 'c', { [{0}] = 'c' } }", "X = { 'c' }"},
      {"X = { { [{0}] = 1 }, 'c' }", "X = { [2] = 'c' }"},
      {"X = { 'a', { [{0}] = 1 }, 'b' }", "X = { [1] = 'a', [3] = 'b' }"},
      {"X = { k = { [{0}] = 1 }, j = 2 }", "X = { j = 2 }"},
      {"X = { k = { { [{0}] = 1 } } }", "X = nil"},
  };
  for (const Case& c : cases) {
    auto first = ParseFile(c.read);
    ASSERT_TRUE(first.ok()) << c.read;
    auto text = Marshal(ToNode(first->Find("X")));
    ASSERT_TRUE(text.ok()) << c.read;
    // Marshal writes a bare value, so an assignment is added before ParseFile reads it.
    auto again = ParseFile("X = " + *text);
    auto want = ParseFile(c.read_back_as);
    ASSERT_TRUE(again.ok() && want.ok()) << c.read;
    // Both sides pass through the reader and ToNode, so the expected value can be written as
    // source text.
    EXPECT_EQ(ToNode(again->Find("X")), ToNode(want->Find("X"))) << c.read << "\n" << *text;
  }
}

// Wraps inner in depth single-item lists; a depth of 0 returns inner unchanged.
Node NestedLists(int depth, Node inner) {
  for (int i = 0; i < depth; ++i) inner = Node::List{std::move(inner)};
  return inner;
}

TEST(MarshalTest, DepthLimit) {
  // 64 wrappers put the number at depth 64, which is allowed; 65 put it at 65, and the whole write
  // fails.
  EXPECT_EQ(Write(NestedLists(64, 1)).substr(0, 6), "{\n  {\n");
  EXPECT_EQ(Write(NestedLists(65, 1)), "error: lua data nested too deeply");
  // The 65th table itself is at depth 64; only values inside it are too deep.
  EXPECT_NE(Write(NestedLists(64, Node::List{})).substr(0, 6), "error:");
  // With 66 wrappers, the 66th list is already at depth 65, so the write fails before it reaches
  // the empty list.
  EXPECT_EQ(Write(NestedLists(66, Node::List{})), "error: lua data nested too deeply");
}

// Only the quote, backslash, line feed, carriage return and tab get letter escapes. Other bytes
// below 32, and byte 127, get three-digit decimal escapes. The single quote and every byte from
// 128 up pass through, whether or not they form valid UTF-8.
TEST(QuoteTest, EscapeTable) {
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"\n\r\t", "\"\\n\\r\\t\""},
      {"\a", "\"\\007\""},
      {"\x1b", "\"\\027\""},
      {std::string("\0", 1), "\"\\000\""},
      {"\x7f", "\"\\127\""},
      {"\x1f\x20", "\"\\031 \""},
      {"'", "\"'\""},
      {"caf\xC3\xA9 \xF0\x9F\x90\x89", "\"caf\xC3\xA9 \xF0\x9F\x90\x89\""},
      {"\x80\xff", "\"\x80\xff\""},
      {"q\"b\\n\n\a\xC3\xA9", "\"q\\\"b\\\\n\\n\\007\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quote(c.text), c.want);
  }
  // Every byte value reads back unchanged.
  std::string all;
  // All 256 byte values in order; the zero byte is kept because std::string holds its length.
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // Reading the quoted text back shows that every escape decodes to its original byte.
  auto doc = ParseFile("X = " + Quote(all));
  ASSERT_TRUE(doc.ok()) << doc.error().Text();
  EXPECT_EQ(doc->Find("X").string(), all);
}

TEST(MarshalTest, RandomTreesReadBackUnchanged) {
  // On failure the seed and the written text are printed with the message.
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Node tree = testing::RandomLuaTree(seed).Make();
    auto text = Marshal(tree);
    ASSERT_TRUE(text.ok()) << seed << ": " << text.error().Text();
    auto doc = ParseFile("X = " + *text);
    ASSERT_TRUE(doc.ok()) << seed << ": " << doc.error().Text() << "\n" << *text;
    // The tree is compared through testing::AsReadBack rather than as it stands, against what the
    // reader made of the written text.
    EXPECT_EQ(ToNode(doc->Find("X")), testing::AsReadBack(tree)) << seed << "\n" << *text;
  }
}

}  // namespace
}  // namespace kv::luav
