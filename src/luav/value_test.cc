/*
 * Tests the read-only Value view over a parsed Document: each accessor of the wrong kind gives an
 * empty default, lists index and iterate in order, and map lookups find every key and miss the
 * gaps between them at sizes from 1 to 1000. Equality compares whole trees, and ToNode copies a
 * Value into an owned Node. Every test gets its Document through Read, which turns a failed parse
 * into a test failure rather than stopping the test at once.
 */
#include "luav/value.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "luav/node.h"
#include "luav/reader.h"

namespace kv::luav {
namespace {

Document Read(std::string input) {
  auto result = ParseFile(std::move(input));
  EXPECT_TRUE(result.ok()) << result.error().Text();
  return std::move(*result);
}

TEST(ValueTest, AccessorsOfTheWrongKindGiveEmptyResults) {
  // One global of each kind plus a name never assigned, so the loop checks every accessor against
  // every kind, including the absent Value that Find gives for a missing name.
  Document doc = Read("S = 'text'; N = 2.5; B = true; L = {1}; M = {a = 1}");
  struct Case {
    const char* name;
    Kind kind;
  } cases[] = {{"S", Kind::kString}, {"N", Kind::kNumber}, {"B", Kind::kBoolean},
               {"L", Kind::kList},   {"M", Kind::kMap},    {"missing", Kind::kAbsent}};
  for (const Case& c : cases) {
    Value v = doc.Find(c.name);
    EXPECT_EQ(v.kind(), c.kind) << c.name;
    EXPECT_EQ(v.present(), c.kind != Kind::kAbsent) << c.name;
    // An accessor that does not match the kind must give its zero value: an empty string, 0,
    // false, an absent element or an empty range; the matching accessors are checked after the
    // loop against the real contents.
    if (c.kind != Kind::kString) {
      EXPECT_EQ(v.string(), "") << c.name;
    }
    if (c.kind != Kind::kNumber) {
      EXPECT_EQ(v.number(), 0) << c.name;
    }
    if (c.kind != Kind::kBoolean) {
      EXPECT_FALSE(v.boolean()) << c.name;
    }
    if (c.kind != Kind::kList) {
      EXPECT_FALSE(v[0].present()) << c.name;
      EXPECT_EQ(v.items().size(), 0u) << c.name;
    }
    if (c.kind != Kind::kMap) {
      EXPECT_FALSE(v.Find("a").present()) << c.name;
      EXPECT_FALSE(v.Contains("a")) << c.name;
      EXPECT_EQ(v.members().size(), 0u) << c.name;
    }
    // size counts only list items or map members, so scalars and absent values report 0.
    if (c.kind != Kind::kList && c.kind != Kind::kMap) {
      EXPECT_EQ(v.size(), 0u) << c.name;
    }
  }
  EXPECT_EQ(doc.Find("S").string(), "text");
  EXPECT_EQ(doc.Find("N").number(), 2.5);
  EXPECT_TRUE(doc.Find("B").boolean());
}

TEST(ValueTest, ListIndexAndIteration) {
  Document doc = Read("L = { 'a', 'b', 'c' }");
  Value list = doc.Find("L");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].string(), "a");
  EXPECT_EQ(list[2].string(), "c");
  // Index 3 is one past the last of three items and must give an absent Value, not a failure.
  EXPECT_FALSE(list[3].present());
  std::string joined;
  // The join is "abc" only if items() yields the items in list order.
  for (Value item : list.items()) joined += item.string();
  EXPECT_EQ(joined, "abc");
}

TEST(ValueTest, MapLookupSmallAndLarge) {
  // Small maps are scanned and large ones searched by halves; both must find
  // every key and miss the ones in between.
  for (int size : {1, 5, 8, 9, 70, 1000}) {
    std::string text = "M = {";
    // Keys are k0, k2, k4 and so on, so no odd-numbered key exists; for size 2 the text is M = {k0
    // = 0,k2 = 1,} with a trailing comma.
    for (int i = 0; i < size; ++i) text += fmt::format("k{} = {},", i * 2, i);
    text += "}";
    Document doc = Read(text);
    Value map = doc.Find("M");
    ASSERT_EQ(map.size(), static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
      std::string key = fmt::format("k{}", i * 2);
      EXPECT_EQ(map.Find(key).number(), i) << key;
      EXPECT_TRUE(map.Contains(key));
      // An odd number never appears as a key, so each of these probes must miss.
      EXPECT_FALSE(map.Contains(fmt::format("k{}", i * 2 + 1)));
    }
    // These probe a key below every "k" key and one above all of them, the two ends of the search.
    EXPECT_FALSE(map.Contains(""));
    EXPECT_FALSE(map.Contains("l"));
    std::string previous;
    for (const Member& member : map.members()) {
      // Strictly increasing keys also rule out any duplicate key.
      EXPECT_LT(previous, member.key);
      previous = std::string(member.key);
    }
  }
}

TEST(ValueTest, DeepEquality) {
  Document a = Read("X = { 1, { y = 'z' } }; Y = { 1, { y = 'z' } }; Z = { 1, { y = 'w' } }");
  // X and Y are separate tables with equal contents, so equality compares structure and values; Z
  // differs only in one nested string.
  EXPECT_TRUE(a.Find("X") == a.Find("Y"));
  EXPECT_FALSE(a.Find("X") == a.Find("Z"));
  EXPECT_FALSE(a.Find("X") == a.Find("missing"));
  // Two absent values compare equal, whether from a missing name or default-constructed.
  EXPECT_TRUE(a.Find("missing") == Value());
}

TEST(ToNodeTest, CopiesEveryKind) {
  Document doc = Read("X = { 1, 'two', true, { a = 0.5, b = { 'x' } } }");
  // The list item 1 is expected back as the double 1.0.
  Node want = Node::List{1.0, "two", true,
                         Node::Map{{"a", 0.5}, {"b", Node::List{"x"}}}};
  EXPECT_EQ(ToNode(doc.Find("X")), want);
  EXPECT_EQ(ToNode(doc.Find("missing")), Node());
}

}  // namespace
}  // namespace kv::luav
