/*
 * Tests the writer's layout in both styles from one sequence of calls, that it appends after
 * existing text with Go's HTML escapes, and how floats and non-finite values print.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace kv::json {
namespace {

// The layout of nested objects and lists: commas, line breaks and
// indentation, with empty containers kept on one line.
TEST(JsonWriterTest, LaysOutNestedValuesInBothStyles) {
  // Each case's write runs twice, once per style, so it must not keep state between calls.
  const struct {
    const char* name;
    std::function<void(Writer&)> write;
    const char* compact;
    const char* indented;
  } cases[] = {
      {"a scalar", [](Writer& w) { w.Int(-5); }, "-5", "-5"},
      {"empty containers",
       [](Writer& w) {
         w.BeginArray();
         w.BeginObject();
         w.EndObject();
         w.BeginArray();
         w.EndArray();
         w.EndArray();
       },
       "[{},[]]", "[\n  {},\n  []\n]"},
      {"members after a nested object",
       [](Writer& w) {
         w.BeginObject();
         w.Key("a");
         w.BeginObject();
         w.Key("b");
         w.Bool(true);
         w.EndObject();
         w.Key("c");
         w.Null();
         w.EndObject();
       },
       R"({"a":{"b":true},"c":null})", "{\n  \"a\": {\n    \"b\": true\n  },\n  \"c\": null\n}"},
      {"lists in lists",
       [](Writer& w) {
         w.BeginArray();
         w.Uint(1);
         w.BeginArray();
         w.String("x");
         // A whole double still prints with a fraction: 2.0, not 2.
         w.Float(2);
         w.EndArray();
         w.BeginArray();
         w.EndArray();
         w.EndArray();
       },
       R"([1,["x",2.0],[]])", "[\n  1,\n  [\n    \"x\",\n    2.0\n  ],\n  []\n]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string compact, indented;
    // Each style gets a fresh writer, so depth and empty-container state start at zero.
    Writer compact_writer(compact);
    Writer indented_writer(indented, Style::kIndented);
    c.write(compact_writer);
    c.write(indented_writer);
    EXPECT_EQ(compact, c.compact);
    EXPECT_EQ(indented, c.indented);
  }
}

TEST(JsonWriterTest, AppendsToWhatIsThere) {
  std::string out = "data: ";
  Writer w(out);
  w.BeginObject();
  w.Key("<k>");
  w.String("a&b");
  w.EndObject();
  // <, > and & are escaped in keys as well as in values, and the earlier text is kept.
  EXPECT_EQ(out, R"(data: {"\u003ck\u003e":"a\u0026b"})");
}

TEST(JsonWriterTest, FloatsKeepAFractionOrExponent) {
  const struct {
    double in;
    const char* want;
  } cases[] = {
      {2, "2.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {1e300, "1e+300"},
      {-1.5e-7, "-1.5e-07"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    std::string out;
    // A temporary writer is enough, since each case writes a single value.
    Writer(out).Float(c.in);
    EXPECT_EQ(out, c.want) << c.in;
  }
}

}  // namespace
}  // namespace kv::json
