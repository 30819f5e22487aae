/*
 * Pins the record encoder and decoder to the exact text and rules of Go's encoder and decoder.
 * Small record types declared with KV_JSON_FIELDS cover declared key order, kOmitEmpty, embedded
 * records, optionals, shared records, vectors, maps and raw trees. Encoding cases compare whole
 * output strings in both compact and indented style. Decoding cases check case-blind key matching,
 * decoding over current values, what a null does to each kind, and the exact error messages with
 * their dotted field paths.
 */
#include "base/json_record.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/time_text.h"

namespace kv::json {
namespace {

struct Inner {
  std::string name;
  // A four-byte int, so decode errors name its type "int", and values above 2147483647 fail.
  int level = 0;
};
// Level is omitted when zero, so an Inner with level 0 encodes as its name alone, which the boss
// and members cases rely on.
KV_JSON_FIELDS(Inner, Field("name", &Inner::name), Field("level", &Inner::level, kOmitEmpty))

struct Outer {
  std::string title;
  bool elite = false;
  // Where int64_t is a type apart from Int, decode errors name this field's type "int64", as the
  // xp error case expects.
  int64_t xp = 0;
  double rate = 0;
  std::optional<Inner> boss;
  std::vector<Inner> party;
  std::map<std::string, std::string> links;
  // Has no kOmitEmpty, so even the default value is written, as the zero time
  // 0001-01-01T00:00:00Z.
  Timestamp when;
};
KV_JSON_FIELDS(Outer,
    Field("title", &Outer::title),
    Field("elite", &Outer::elite, kOmitEmpty),
    Field("xp", &Outer::xp, kOmitEmpty),
    Field("rate", &Outer::rate),
    Field("boss", &Outer::boss, kOmitEmpty),
    Field("party", &Outer::party),
    Field("links", &Outer::links, kOmitEmpty),
    Field("when", &Outer::when))

struct File {
  Inner inner;
  int port = 0;
};
// Embed puts Inner's name and level keys at File's own level, ahead of port, for both encoding and
// decoding.
KV_JSON_FIELDS(File, Embed(&File::inner), Field("port", &File::port))

TEST(JsonRecordTest, EncodesInDeclaredOrderWithOmission) {
  Outer o;
  o.title = "a<b>&c";
  // Rate is whole, so the float codec writes 2 with no fraction; elite and xp are false and 0
  // under kOmitEmpty and are left out, while party has no kOmitEmpty and appears as [].
  o.rate = 2;
  EXPECT_EQ(Encode(o),
            R"({"title":"a\u003cb\u003e\u0026c","rate":2,"party":[],"when":"0001-01-01T00:00:00Z"})");
  o.elite = true;
  o.xp = 12;
  o.rate = 0.5;
  // The boss's level 0 is omitted inside the nested record, giving {"name":"Hogger"}.
  o.boss = Inner{"Hogger", 0};
  // The map is written in key order, so "a" comes before "z" whatever the order of insertion.
  o.links = {{"z", "1"}, {"a", "2"}};
  EXPECT_EQ(Encode(o),
            R"({"title":"a\u003cb\u003e\u0026c","elite":true,"xp":12,"rate":0.5,"boss":{"name":"Hogger"},)"
            R"("party":[],"links":{"a":"2","z":"1"},"when":"0001-01-01T00:00:00Z"})");
}

TEST(JsonRecordTest, EmbeddedFieldsStandAtOneLevel) {
  File f{{"x", 3}, 47317};
  // Level 3 is not zero, so it is written; the indented style puts each key on its own line, two
  // spaces deep.
  EXPECT_EQ(Encode(f, Style::kIndented), "{\n  \"name\": \"x\",\n  \"level\": 3,\n  \"port\": 47317\n}");
  File back;
  // NAME reaches Inner's name only by case folding, and level reaches the embedded record as if it
  // were File's own field.
  ASSERT_TRUE(Decode(R"({"NAME":"y","port":0,"level":7})", back).ok());
  EXPECT_EQ(back.inner.name, "y");
  EXPECT_EQ(back.inner.level, 7);
  EXPECT_EQ(back.port, 0);
}

TEST(JsonRecordTest, DecodesOverDefaultsMatchingKeysLikeGo) {
  Outer o;
  o.title = "default";
  o.xp = 5;
  // The unknown key is skipped whatever it holds; XP matches xp and Party matches party only by
  // case folding, and title, absent, keeps "default".
  ASSERT_TRUE(Decode(R"({"XP": 9, "unknown": {"deep": [1,2]}, "Party": [{"name":"a"}]})", o).ok());
  EXPECT_EQ(o.title, "default");  // absent key keeps its value
  EXPECT_EQ(o.xp, 9);             // case-blind match
  ASSERT_EQ(o.party.size(), 1u);
  // Keys that both name one field are applied in order: the later wins.
  Inner i;
  // Keys are applied one at a time in text order; each finds its field by exact match first, then
  // case-blind, and overwrites what earlier keys set.
  ASSERT_TRUE(Decode(R"({"name":"exact","Name":"folded"})", i).ok());
  EXPECT_EQ(i.name, "folded");
  ASSERT_TRUE(Decode(R"({"NAME":"folded","name":"exact"})", i).ok());
  EXPECT_EQ(i.name, "exact");
}

TEST(JsonRecordTest, WrongKindsFailTheDecode) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"title": 5})", "json: cannot unmarshal number into field title of type string"},
      {R"({"xp": 1.5})", "json: cannot unmarshal number into field xp of type int64"},
      {R"({"elite": "yes"})", "json: cannot unmarshal string into field elite of type bool"},
      {R"({"party": [{"level": "x"}]})", "json: cannot unmarshal string into field party.level of type int"},
      {R"([1])", "json: cannot unmarshal array into value of type object"},
      {R"({"when": "yesterday"})", "parsing time \"yesterday\": not RFC 3339"},
  };
  // A fresh Outer per case, so values left by one failed decode cannot carry into the next.
  for (const auto& c : cases) {
    Outer o;
    auto s = Decode(c.text, o);
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_EQ(s.error().Text(), c.message);
  }
  Inner i;
  // 99999999999 is above int's maximum of 2147483647, so the integer codec's range check rejects
  // it.
  EXPECT_FALSE(Decode(R"({"level": 99999999999})", i).ok());  // overflows int
}

TEST(JsonRecordTest, ParseErrorsAreReadable) {
  auto r = Parse("{\"a\": ");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text().rfind("parse error", 0), 0u) << r.error().Text();
}

TEST(JsonRecordTest, DumpReplacesInvalidUtf8AndLineSeparators) {
  Json j = std::string("a\xFFz\xE2\x80\xA8");
  EXPECT_EQ(Dump(j), "\"a\xEF\xBF\xBDz\\u2028\"");
}



// ---- encoder cases, pinned to the text the tree encoder wrote ----

struct Stats {
  double hp = 0;
  // Prints through double: 0.1f comes out as 0.10000000149011612, the shortest text of the double
  // that holds the float.
  float ratio = 0;
  // The full party stores INT32_MIN here, spelled -2147483647 - 1.
  int32_t small = 0;
  // Unsigned, so the codec writes it through Uint and the maximum 18446744073709551615 comes out
  // whole.
  uint64_t big = 0;
};
KV_JSON_FIELDS(Stats,
    Field("hp", &Stats::hp),
    Field("ratio", &Stats::ratio, kOmitEmpty),
    Field("small", &Stats::small),
    Field("big", &Stats::big, kOmitEmpty))

struct Party {
  std::string name;
  std::optional<int> quality;           // 0 is a value, absent is not
  std::shared_ptr<const Inner> leader;  // null when absent
  std::shared_ptr<const Inner> deputy;  // left out when absent
  std::vector<Inner> members;           // [] when empty
  std::vector<std::string> tags;        // left out when empty
  std::map<std::string, int> scores;    // {} when empty
  std::map<std::string, double> weights;
  std::optional<Stats> stats;
  std::vector<std::vector<int>> grid;
  Json extra;  // kept as it is
};
KV_JSON_FIELDS(Party,
    Field("name", &Party::name),
    Field("quality", &Party::quality, kOmitEmpty),
    Field("leader", &Party::leader),
    Field("deputy", &Party::deputy, kOmitEmpty),
    Field("members", &Party::members),
    Field("tags", &Party::tags, kOmitEmpty),
    Field("scores", &Party::scores),
    Field("weights", &Party::weights, kOmitEmpty),
    Field("stats", &Party::stats, kOmitEmpty),
    Field("grid", &Party::grid, kOmitEmpty),
    Field("extra", &Party::extra, kOmitEmpty))

Party FullParty() {
  Party p;
  p.name = "Crossroads <Horde> & co";
  // The optional holds 0, so kOmitEmpty keeps it: Empty on an optional tests presence, not the
  // value inside.
  p.quality = 0;
  p.leader = std::make_shared<const Inner>(Inner{"Thrall", 60});
  p.members = {Inner{"Rexxar", 0}, Inner{"Jaina \"Proudmoore\"", 58}};
  p.tags = {"pvp", "", "a\tb"};
  // Maps are written in byte order, so "<x>" comes before "Alpha", and "Alpha" before "alpha".
  p.scores = {{"zeta", 3}, {"Alpha", -1}, {"alpha", 2}, {"<x>", 0}};
  p.weights = {{"w", 0.25}};
  p.stats = Stats{1234.5, 0.1f, -2147483647 - 1, 18446744073709551615u};
  p.grid = {{1, 2}, {}, {3}};
  // Written through WriteTree, so its keys keep their text order b, a, c, n, t, u, and 2.0 and
  // -0.0 keep their fraction, unlike values that go through the float codec.
  p.extra = Json::parse(
      R"({"b":[1,2.0,-0.0,"x"],"a":{},"c":[],"n":null,"t":true,"u":18446744073709551615})");
  return p;
}

// Each case encodes while the table is built, and the texts are compared whole. In the empty
// record, name, leader, members and scores have no kOmitEmpty, so they appear as "", null, [] and
// {}; every other field is left out.
TEST(JsonRecordTest, EncoderCasesInBothStyles) {
  const struct {
    const char* name;
    std::string compact;
    std::string indented;
    std::string want_compact;
    std::string want_indented;
  } cases[] = {
      {"empty record", Encode(Party{}), Encode(Party{}, Style::kIndented),
       R"({"name":"","leader":null,"members":[],"scores":{}})",
       "{\n  \"name\": \"\",\n  \"leader\": null,\n  \"members\": [],\n  \"scores\": {}\n}"},
      {"full record", Encode(FullParty()), Encode(FullParty(), Style::kIndented),
       R"({"name":"Crossroads \u003cHorde\u003e \u0026 co","quality":0,)"
       R"("leader":{"name":"Thrall","level":60},)"
       R"("members":[{"name":"Rexxar"},{"name":"Jaina \"Proudmoore\"","level":58}],)"
       R"("tags":["pvp","","a\tb"],"scores":{"\u003cx\u003e":0,"Alpha":-1,"alpha":2,"zeta":3},)"
       R"("weights":{"w":0.25},)"
       R"("stats":{"hp":1234.5,"ratio":0.10000000149011612,"small":-2147483648,"big":18446744073709551615},)"
       R"("grid":[[1,2],[],[3]],)"
       R"("extra":{"b":[1,2.0,-0.0,"x"],"a":{},"c":[],"n":null,"t":true,"u":18446744073709551615}})",
       R"({
  "name": "Crossroads \u003cHorde\u003e \u0026 co",
  "quality": 0,
  "leader": {
    "name": "Thrall",
    "level": 60
  },
  "members": [
    {
      "name": "Rexxar"
    },
    {
      "name": "Jaina \"Proudmoore\"",
      "level": 58
    }
  ],
  "tags": [
    "pvp",
    "",
    "a\tb"
  ],
  "scores": {
    "\u003cx\u003e": 0,
    "Alpha": -1,
    "alpha": 2,
    "zeta": 3
  },
  "weights": {
    "w": 0.25
  },
  "stats": {
    "hp": 1234.5,
    "ratio": 0.10000000149011612,
    "small": -2147483648,
    "big": 18446744073709551615
  },
  "grid": [
    [
      1,
      2
    ],
    [],
    [
      3
    ]
  ],
  "extra": {
    "b": [
      1,
      2.0,
      -0.0,
      "x"
    ],
    "a": {},
    "c": [],
    "n": null,
    "t": true,
    "u": 18446744073709551615
  }
})"},
      {"embedded record", Encode(File{{"x", 0}, 0}), Encode(File{{"x", 0}, 0}, Style::kIndented),
       R"({"name":"x","port":0})", "{\n  \"name\": \"x\",\n  \"port\": 0\n}"},
      {"a list of records", Encode(std::vector<Inner>{{"a", 1}, {"b", 0}}),
       Encode(std::vector<Inner>{{"a", 1}, {"b", 0}}, Style::kIndented),
       R"([{"name":"a","level":1},{"name":"b"}])",
       "[\n  {\n    \"name\": \"a\",\n    \"level\": 1\n  },\n  {\n    \"name\": \"b\"\n  }\n]"},
      {"an empty list", Encode(std::vector<Inner>{}), Encode(std::vector<Inner>{}, Style::kIndented),
       "[]", "[]"},
      {"an empty map", Encode(std::map<std::string, int>{}),
       Encode(std::map<std::string, int>{}, Style::kIndented), "{}", "{}"},
      {"absent optional", Encode(std::optional<int>{}), Encode(std::optional<int>{}, Style::kIndented),
       "null", "null"},
      {"null shared record", Encode(std::shared_ptr<const Inner>{}),
       Encode(std::shared_ptr<const Inner>{}, Style::kIndented), "null", "null"},
      {"a plain string", Encode(std::string("plain")), Encode(std::string("plain"), Style::kIndented),
       R"("plain")", R"("plain")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.compact, c.want_compact);
    EXPECT_EQ(c.indented, c.want_indented);
  }
}

struct Text {
  std::string s;
};
KV_JSON_FIELDS(Text, Field("s", &Text::s))

// Strings are written as Go writes them, except that a replacement character
// stands as itself rather than as \ufffd: every byte that is not part of a
// valid UTF-8 sequence becomes one U+FFFD.
TEST(JsonRecordTest, EncoderStringCases) {
  // Every byte outside a valid UTF-8 sequence gives its own U+FFFD: an overlong C0 80 gives two,
  // an encoded surrogate three, a code point past U+10FFFF four. In "a lead byte before a lead
  // byte", the first C3 is cut off by the second, which then begins a valid two-byte character.
  const struct {
    const char* name;
    std::string in;
    std::string want;  // the quoted text
  } cases[] = {
      {"quote and backslash", "say \"hi\" \\o/", R"("say \"hi\" \\o/")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other control characters", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"delete and slash", "\x7f/", "\"\x7f/\""},
      {"html characters", "<a href='x'>&amp;</a>", R"("\u003ca href='x'\u003e\u0026amp;\u003c/a\u003e")"},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", R"("a\u2028b\u2029c")"},
      {"beside the separators", "\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},
      {"valid multi-byte", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"a lone bad byte", "a\xFFz", "\"a\xEF\xBF\xBDz\""},
      {"a stray continuation byte", "a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"an overlong encoding", "a\xC0\x80z", "\"a\xEF\xBF\xBD\xEF\xBF\xBDz\""},
      {"an encoded surrogate", "a\xED\xA0\x80z", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\""},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80z",
       "\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\""},
      {"a lead byte before a lead byte", "\xC3\xC3\xA9", "\"\xEF\xBF\xBD\xC3\xA9\""},
      // The tree encoder wrote one U+FFFD for each of these cut-off
      // sequences; Go writes one per byte.
      {"a cut-off sequence at the end", "a\xE2\x80", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"a cut-off sequence before text", "a\xE2\x80z", "\"a\xEF\xBF\xBD\xEF\xBF\xBDz\""},
      {"a cut-off four-byte sequence", "a\xF0\x9F\x98z",
       "\"a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(Text{c.in}), "{\"s\":" + c.want + "}");
    EXPECT_EQ(Encode(std::map<std::string, int>{{c.in, 1}}), "{" + c.want + ":1}");  // keys too
  }
}

struct Number {
  double d = 0;
};
KV_JSON_FIELDS(Number, Field("d", &Number::d))

// Whole numbers below 10^18 without a fraction, others in their shortest
// form, and null where JSON has no number.
TEST(JsonRecordTest, EncoderNumberCases) {
  // Finite whole values below 10^18 in magnitude are written as integers: 999999999999999872 is
  // just under the limit and written in full, while 1e18 fails the check and takes the shortest
  // float form 1e+18. -0.0 is whole, so it goes through Int and loses its sign.
  const struct {
    double in;
    const char* want;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.5, "0.5"},
      {2, "2"},
      {-3, "-3"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000"},
      {1e17, "100000000000000000"},
      {999999999999999872.0, "999999999999999872"},
      {1e18, "1e+18"},
      {-1e18, "-1e+18"},
      {1.5e18, "1.5e+18"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-4, "0.0001"},
      {1e-5, "1e-05"},
      {1.5e-7, "1.5e-07"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(Number{c.in}), std::string("{\"d\":") + c.want + "}") << c.in;
  }
  // Integers go straight to Int or Uint, so the 64-bit extremes are written whole with no trip
  // through double.
  EXPECT_EQ(Encode(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(Encode(std::numeric_limits<int64_t>::max()), "9223372036854775807");
  EXPECT_EQ(Encode(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  // 0.1f is not whole, so it reaches Float and comes out as the double nearest to its float value.
  EXPECT_EQ(Encode(0.1f), "0.10000000149011612");
}

// A tree is written as it stands: its floats keep their fraction.
TEST(JsonRecordTest, DumpOfTreesInBothStyles) {
  const struct {
    const char* json;
    std::string want_compact;
    std::string want_indented;
  } cases[] = {
      {R"({"b":[1,2.0,-0.0,0.0,1e300,1e-7],"a":{},"c":[],"n":null,"t":false,)"
       R"("u":18446744073709551615,"i":-9223372036854775808})",
       R"({"b":[1,2.0,-0.0,0.0,1e+300,1e-07],"a":{},"c":[],"n":null,"t":false,)"
       R"("u":18446744073709551615,"i":-9223372036854775808})",
       "{\n  \"b\": [\n    1,\n    2.0,\n    -0.0,\n    0.0,\n    1e+300,\n    1e-07\n  ],\n"
       "  \"a\": {},\n  \"c\": [],\n  \"n\": null,\n  \"t\": false,\n"
       "  \"u\": 18446744073709551615,\n  \"i\": -9223372036854775808\n}"},
      {R"([[],[{}],[[1]],{"k":{"k":[true]}}])", R"([[],[{}],[[1]],{"k":{"k":[true]}}])",
       "[\n  [],\n  [\n    {}\n  ],\n  [\n    [\n      1\n    ]\n  ],\n"
       "  {\n    \"k\": {\n      \"k\": [\n        true\n      ]\n    }\n  }\n]"},
      {R"("<&>\u2028\ud83d\ude00")", "\"\\u003c\\u0026\\u003e\\u2028\xF0\x9F\x98\x80\"",
       "\"\\u003c\\u0026\\u003e\\u2028\xF0\x9F\x98\x80\""},
      {"{}", "{}", "{}"},
      {"1.0", "1.0", "1.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Dump keeps a tree's floats as parsed: 2.0 stays 2.0 and -0.0 keeps its sign, while exponents
    // gain a sign and at least two digits, so 1e300 becomes 1e+300 and 1e-7 becomes 1e-07. In the
    // string case, U+2028 stays escaped and the valid surrogate pair comes out as raw UTF-8.
    const Json tree = Json::parse(c.json);
    EXPECT_EQ(Dump(tree), c.want_compact);
    EXPECT_EQ(Dump(tree, Style::kIndented), c.want_indented);
  }
}

TEST(JsonRecordTest, EncoderTimestamps) {
  using namespace std::chrono;
  Outer o;
  // The 120 ms and 5 ns give 120000005 nanoseconds, and all nine digits appear in the RFC 3339
  // text.
  o.when = Timestamp{sys_days(2026y / 12 / 14) + 5h + 6min + 7s + 120ms + 5ns, Zone::kUtc};
  EXPECT_EQ(Encode(o), R"({"title":"","rate":0,"party":[],"when":"2026-12-14T05:06:07.120000005Z"})");
}

// A null leaves scalars and records as they were, as Go's decoder does, and
// empties lists, maps, optionals and shared records.
TEST(JsonRecordTest, NullLeavesScalarsAndEmptiesContainers) {
  Party p = FullParty();
  // Deputy shares leader's record, so both pointers are non-null before the nulls are decoded.
  p.deputy = p.leader;
  // Null empties every optional, shared record, list, map and raw tree, while name, a plain
  // string, keeps its value.
  ASSERT_TRUE(Decode(R"({"name":null,"quality":null,"leader":null,"deputy":null,"members":null,)"
                     R"("tags":null,"scores":null,"weights":null,"stats":null,"grid":null,"extra":null})",
                     p)
                  .ok());
  EXPECT_EQ(p.name, "Crossroads <Horde> & co");
  EXPECT_FALSE(p.quality.has_value());
  EXPECT_EQ(p.leader, nullptr);
  EXPECT_EQ(p.deputy, nullptr);
  EXPECT_TRUE(p.members.empty());
  EXPECT_TRUE(p.tags.empty());
  EXPECT_TRUE(p.scores.empty());
  EXPECT_TRUE(p.weights.empty());
  EXPECT_FALSE(p.stats.has_value());
  EXPECT_TRUE(p.grid.empty());
  EXPECT_TRUE(p.extra.is_null());

  Stats stats{1.5, 0.5f, -7, 9};
  // Each numeric scalar ignores null, so the encoding still shows the values set before the
  // decode.
  ASSERT_TRUE(Decode(R"({"hp":null,"ratio":null,"small":null,"big":null})", stats).ok());
  EXPECT_EQ(Encode(stats), R"({"hp":1.5,"ratio":0.5,"small":-7,"big":9})");

  using namespace std::chrono;
  Outer o;
  o.title = "kept";
  o.elite = true;
  o.xp = 12;
  o.boss = Inner{"Hogger", 11};
  o.when = Timestamp{sys_days(2026y / 1 / 2), Zone::kUtc};
  const std::string before = Encode(o);
  // The scalars and the timestamp ignore null. Boss is an optional holding a value, so the second
  // decode works on a copy of the current Inner, and null keeps Hogger and level 11.
  ASSERT_TRUE(Decode(R"({"title":null,"elite":null,"xp":null,"rate":null,"when":null})", o).ok());
  ASSERT_TRUE(Decode(R"({"boss":{"name":null,"level":null}})", o).ok());
  EXPECT_EQ(Encode(o), before);
  File f{{"x", 3}, 47317};
  ASSERT_TRUE(Decode("null", f).ok());  // a whole record too
  // A null record is left as it was, so port keeps 47317.
  EXPECT_EQ(f.port, 47317);
}

}  // namespace
}  // namespace kv::json
