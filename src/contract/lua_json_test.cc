/*
 * These tests check how values parsed from Lua text become JSON, how JsonLimit caps entries and
 * characters at each key, how ToValidUtf8 replaces bad bytes one for one, and how JSON turns back
 * into plain Lua nodes with every number a float.
 */
#include "contract/lua_json.h"

#include <gtest/gtest.h>

#include <string>

#include "luav/reader.h"

namespace kv::contract {
namespace {

// The JSON of the value assigned to X in `lua`.
json::Json ReadX(const std::string& lua) {
  // The value is wrapped as an assignment to X so the reader parses it as a whole file. On failure
  // the helper returns null.
  auto document = luav::ParseFile("X = " + lua);
  EXPECT_TRUE(document.ok()) << lua << ": " << document.error().Text();
  if (!document.ok()) return nullptr;
  return LuaToJson(document->Find("X"));
}

TEST(LuaToJsonTest, ValuesBecomeTheirJson) {
  struct Case {
    const char* lua;
    const char* want;
  } cases[] = {
      {"true", "true"},
      {"'text'", R"("text")"},
      {"12", "12"},
      {"12.0", "12"},
      {"-0.0", "0"},
      {"0x1F", "31"},
      {"1e15", "1000000000000000"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"2.5", "2.5"},
      {"1e300", "1e+300"},
      {"{ 'a', 'b' }", R"(["a","b"])"},
      {"{ [2] = 'b', [1] = 'a' }", R"(["a","b"])"},
      {"{ [1] = 'a', [3] = 'c' }", R"({"1":"a","3":"c"})"},
      {"{ b = 1, a = { x = 1.5 }, c = {} }", R"({"a":{"x":1.5},"b":1})"},
      {"{ [1.5] = true, [true] = 0 }", R"({"1.5":true,"true":0})"},
      {"nil", "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json::Dump(ReadX(c.lua)), c.want) << c.lua;
  }
}

TEST(LuaToJsonTest, WholeNumbersBeyondInt64StayFloats) {
  // 2^63 is the first whole double outside int64, so it stays a float, while -2^63 still fits.
  json::Json big = ReadX("9223372036854775808");  // 2^63
  EXPECT_TRUE(big.is_number_float());
  json::Json low = ReadX("-9223372036854775808");  // -2^63 still fits
  EXPECT_TRUE(low.is_number_integer());
  EXPECT_TRUE(ReadX("1e20").is_number_float());
  EXPECT_TRUE(ReadX("3").is_number_integer());
}

TEST(LuaToJsonTest, InvalidUtf8BecomesReplacementCharacters) {
  // Strings and keys alike, one U+FFFD per bad byte; good sequences stay.
  json::Json value = ReadX(R"({ ["k\255"] = "a\255\254b", ok = "caf\195\169" })");
  EXPECT_EQ(value["k\xEF\xBF\xBD"], "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  EXPECT_EQ(value["ok"], "caf\xC3\xA9");
}

// The JSON of X in `lua` under `limit`.
std::string LimitedX(const std::string& lua, const JsonLimit& limit) {
  auto document = luav::ParseFile("X = " + lua);
  EXPECT_TRUE(document.ok()) << lua;
  return document.ok() ? json::Dump(LuaToJson(document->Find("X"), limit)) : "";
}

TEST(LuaToJsonTest, LimitsKeepTheFirstEntriesAndCharacters) {
  static constexpr JsonLimit kInner[] = {{.key = "tags", .max_entries = 1}};
  // These limits apply only under their named keys. kInner caps "tags" at one entry, but only
  // where a limit's `inside` points to it.
  static constexpr JsonLimit kTop[] = {
      {.key = "list", .max_entries = 2, .inside = kInner},
      {.key = "map", .max_entries = 1},
      {.key = "text", .max_chars = 3},
      {.key = "deep", .inside = kInner},
  };
  const JsonLimit top{.inside = kTop};
  struct Case {
    const char* lua;
    const char* want;
  } cases[] = {
      {"{ list = { 1, 2, 3 } }", R"({"list":[1,2]})"},
      {"{ LIST = { 1, 2, 3 }, List = { 4 } }", R"({"LIST":[1,2],"List":[4]})"},
      {"{ other = { 1, 2, 3 } }", R"({"other":[1,2,3]})"},
      {"{ list = { { tags = { 'a', 'b' }, more = { 'c', 'd' } } } }",
       R"({"list":[{"more":["c","d"],"tags":["a"]}]})"},
      {"{ list = { { { tags = { 'a', 'b' } } } } }", R"({"list":[[{"tags":["a"]}]]})"},
      {"{ map = { b = 1, a = 2 } }", R"({"map":{"a":2}})"},
      {"{ text = 'abcdef' }", R"({"text":"abc"})"},
      {"{ text = 'ab' }", R"({"text":"ab"})"},
      {R"({ text = "\195\169\226\130\172\240\159\144\137x" })",
       "{\"text\":\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x90\x89\"}"},
      {R"({ text = "a\255\254b" })", "{\"text\":\"a\xEF\xBF\xBD\xEF\xBF\xBD\"}"},
      {"{ text = 12345 }", R"({"text":12345})"},
      {"{ deep = { tags = { 'a', 'b' } }, tags = { 'x', 'y' } }",
       R"({"deep":{"tags":["a"]},"tags":["x","y"]})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LimitedX(c.lua, top), c.want) << c.lua;
  }
  // A limit on the value itself.
  EXPECT_EQ(LimitedX("{ 1, 2, 3 }", {.max_entries = 0}), "[]");
  EXPECT_EQ(LimitedX("'abc'", {.max_chars = 0}), R"("")");
}

TEST(ToValidUtf8Test, ReplacesEachBadByte) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"\xE6\x97\xA5\xF0\x9F\x90\x89", "\xE6\x97\xA5\xF0\x9F\x90\x89"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"a\xE6\x97", "a\xEF\xBF\xBD\xEF\xBF\xBD"},                 // cut short
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                   // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},   // surrogate
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                           // a real U+FFFD
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToValidUtf8(c.in), c.want) << c.in;
  }
}

TEST(JsonToNodeTest, JsonBecomesPlainLuaValues) {
  auto parsed = json::Parse(R"({"n":7,"f":0.5,"u":18446744073709551615,"s":"x",)"
                            R"("b":false,"l":[1,"two"],"o":{"k":null},"z":null})");
  ASSERT_TRUE(parsed.ok());
  luav::Node node = JsonToNode(*parsed);
  ASSERT_EQ(node.type(), luav::Node::Type::kMap);
  const luav::Node::Map& map = node.map();
  // Every number is a float, so the writer lays it out as a Lua number.
  EXPECT_EQ(map.at("n"), luav::Node(7.0));
  EXPECT_EQ(map.at("f"), luav::Node(0.5));
  // The unsigned maximum also becomes a double.
  EXPECT_EQ(map.at("u"), luav::Node(18446744073709551615.0));
  EXPECT_EQ(map.at("s"), luav::Node("x"));
  EXPECT_EQ(map.at("b"), luav::Node(false));
  EXPECT_EQ(map.at("l"), luav::Node(luav::Node::List{1.0, "two"}));
  // A null nested in the map stays as an empty Node entry, and the top-level null "z" reads as not
  // present.
  EXPECT_EQ(map.at("o"), luav::Node(luav::Node::Map{{"k", luav::Node()}}));
  EXPECT_FALSE(map.at("z").present());

  json::Json bad = json::Json::object();
  bad["\xFF"] = "a\xFE";
  // Bad bytes in keys are replaced just as they are in values.
  EXPECT_EQ(JsonToNode(bad), luav::Node(luav::Node::Map{{"\xEF\xBF\xBD", "a\xEF\xBF\xBD"}}));
}

}  // namespace
}  // namespace kv::contract
