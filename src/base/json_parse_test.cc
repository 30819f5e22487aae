#include "base/json_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv::json {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

// Strings read the way Go's decoder reads them: what is not valid UTF-8
// becomes U+FFFD instead of failing the parse.
TEST(JsonParseTest, RepairsStringsLikeGo) {
  const std::string r = kReplacement;
  const struct {
    const char* name;
    std::string text;  // a JSON string
    std::string want;
  } cases[] = {
      {"plain", R"("abc")", "abc"},
      {"valid multi-byte", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a bad byte", "\"a\xFFz\"", "a" + r + "z"},
      {"a stray continuation byte", "\"\x80\"", r},
      {"a cut-off sequence, one per byte", "\"a\xE2\x80z\"", "a" + r + r + "z"},
      {"a cut-off sequence at the end", "\"\xF0\x9F\x98\"", r + r + r},
      {"an encoded surrogate", "\"\xED\xA0\x80\"", r + r + r},
      {"a valid pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"a lone high surrogate", R"("a\ud800z")", "a" + r + "z"},
      {"a lone low surrogate", R"("\udc00")", r},
      {"a high surrogate at the end", R"("\uD800")", r},
      {"two high surrogates, then the pair", R"("\ud800\ud83d\ude00")", r + "\xF0\x9F\x98\x80"},
      {"a high surrogate before another escape", R"("\ud800\u0041")", r + "A"},
      {"low then high", R"("\udc00\ud800")", r + r},
      {"an escaped backslash is no escape", R"("\\ud800")", "\\ud800"},
      {"the replacement character itself", R"("\ufffd")", r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = Parse(c.text);
    ASSERT_TRUE(parsed.ok()) << parsed.error().Text();
    EXPECT_EQ(parsed->get<std::string>(), c.want);
  }
}

TEST(JsonParseTest, RepairsKeysAndNestedStrings) {
  auto parsed = Parse("{\"k\xFF\": [\"\\ud800\", {\"x\": \"\xC3\"}], \"n\": 1}");
  ASSERT_TRUE(parsed.ok()) << parsed.error().Text();
  EXPECT_EQ(parsed->dump(), "{\"k\xEF\xBF\xBD\":[\"\xEF\xBF\xBD\",{\"x\":\"\xEF\xBF\xBD\"}],\"n\":1}");
}

// A byte-order mark is not JSON: Go's decoder refuses it, where the parser
// alone would skip it.
TEST(JsonParseTest, ByteOrderMarkFails) {
  for (const char* text : {"\xEF\xBB\xBF{}", "\xEF\xBB\xBF{\"port\": 1}", "\xEF\xBB\xBF"}) {
    auto parsed = Parse(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().Text(), "invalid character '\xC3\xAF' looking for beginning of value");
  }
  // Later in the text it is an ordinary parse error.
  auto inner = Parse(" \xEF\xBB\xBF{}");
  ASSERT_FALSE(inner.ok());
  EXPECT_EQ(inner.error().Text().rfind("parse error", 0), 0u) << inner.error().Text();
}

TEST(JsonParseTest, WhatIsNotJsonStillFails) {
  for (const char* text : {"", "{", "\"open", "\xFF", "[1,]", "\"a\x01\"", R"("\x41")",
                           R"("\u12")", "{\"a\":1}\xFF"}) {
    auto parsed = Parse(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error().Text().rfind("parse error", 0), 0u) << parsed.error().Text();
  }
}

// The string at a place comes out whole whichever way it is read: copied
// from the text when it is the long plain one, else through the parser; the
// rest of the value is the same as Parse gives.
TEST(JsonParseTest, TakesTheStringAtAPlace) {
  const std::vector<std::string> path = {"shot", "data"};
  const struct {
    const char* name;
    std::string text;
    std::string taken;
    std::string rest;  // the value left, as compact JSON
  } cases[] = {
      {"long and plain", R"({"text":"hi","shot":{"name":"a.png","data":"iVBORw0KGgo="}})", "iVBORw0KGgo=",
       R"({"text":"hi","shot":{"name":"a.png","data":""}})"},
      {"the long one is elsewhere", R"({"text":"a long description","shot":{"data":"AAAA"}})", "AAAA",
       R"({"text":"a long description","shot":{"data":""}})"},
      {"long with an escape", R"({"shot":{"data":"iVBORw0K\/Ggo="}})", "iVBORw0K/Ggo=", R"({"shot":{"data":""}})"},
      {"long and not ASCII", "{\"shot\":{\"data\":\"caf\xC3\xA9 au lait\"}}", "caf\xC3\xA9 au lait",
       R"({"shot":{"data":""}})"},
      {"the text spells the stand-in", R"({"text":"a long description","shot":{"data":"\u0001taken\u0001"}})",
       "\x01taken\x01", R"({"text":"a long description","shot":{"data":""}})"},
      {"nothing at the place", R"({"text":"a long description"})", "", R"({"text":"a long description"})"},
      {"no string at the place", R"({"text":"a long description","shot":{"data":12}})", "",
       R"({"text":"a long description","shot":{"data":12}})"},
      {"the place is no object", R"({"shot":"a long description"})", "", R"({"shot":"a long description"})"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseTaking(c.text, path, 8);
    ASSERT_TRUE(parsed.ok()) << c.name << ": " << parsed.error().Text();
    EXPECT_EQ(parsed->taken, c.taken) << c.name;
    EXPECT_EQ(parsed->value.dump(), c.rest) << c.name;
  }
}

TEST(JsonParseTest, TakingFailsAsParseDoes) {
  for (const std::string text : {R"({"shot":{"data":"iVBORw0KGgo="})", R"({"shot":{"data":"iVBORw0KGgo="}},)",
                                 R"({"shot":{"data":"iVBORw0KGgo=})", "\xEF\xBB\xBF{}"}) {
    auto taking = ParseTaking(text, {"shot", "data"}, 8);
    auto parsed = Parse(text);
    ASSERT_FALSE(taking.ok()) << text;
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(taking.error().Text().rfind("parse error", 0) == 0, parsed.error().Text().rfind("parse error", 0) == 0)
        << text;
  }
}

}  // namespace
}  // namespace kv::json
