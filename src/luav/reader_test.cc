/*
 * Reads small Lua data texts with ParseFile and compares either a compact dump of the resulting
 * value tree or the exact error text against expected strings. Dump walks a Value recursively, and
 * ReadX and ErrorOf wrap ParseFile to give the value assigned to X or the failure message.
 * RunCases feeds tables of cases through ReadX. The groups cover scalars, escapes, long brackets
 * and comments, list versus map shapes, top-level assignments, errors with their line numbers, the
 * nesting limit, very large inputs, and views that outlive moves of the Document.
 */
#include "luav/reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace kv::luav {
namespace {

// A compact text of a value for comparing whole trees: nil, true, false,
// numbers with 17 significant digits, strings in C-style quotes, lists as
// [a,b] and maps as {key:value,...} in the map's own order.
std::string Dump(Value value) {
  // Every branch returns, so the final "?" is reached only for a kind value outside the listed
  // enumerators.
  switch (value.kind()) {
    case Kind::kAbsent:
      return "nil";
    case Kind::kBoolean:
      return value.boolean() ? "true" : "false";
    case Kind::kNumber:
      // Seventeen significant digits show the whole double, so 2.5E-3 dumps as
      // 0.0025000000000000001. The g format drops trailing zeros and the point, so 5. dumps as 5.
      return fmt::format("{:.17g}", value.number());
    case Kind::kString: {
      std::string out = "'";
      // Iterating as unsigned char makes bytes above 127 compare as 128..255 rather than as
      // negative values.
      for (unsigned char c : value.string()) {
        // Control bytes, bytes from 127 up, the quote and the backslash are written as a backslash
        // plus the decimal byte. A raw CR becomes \13 and byte 0xFF becomes \255, which keeps
        // expected strings in plain ASCII and unambiguous.
        if (c < 32 || c >= 127 || c == '\'' || c == '\\') {
          out += fmt::format("\\{}", static_cast<int>(c));
        } else {
          out.push_back(static_cast<char>(c));
        }
      }
      return out + "'";
    }
    case Kind::kList: {
      std::string out = "[";
      for (Value item : value.items()) {
        // out holds only "[" until the first element is added, so a size above 1 means a comma is
        // needed; Dump never returns an empty text.
        if (out.size() > 1) out += ",";
        out += Dump(item);
      }
      return out + "]";
    }
    case Kind::kMap: {
      std::string out = "{";
      for (const Member& member : value.members()) {
        if (out.size() > 1) out += ",";
        // Keys are printed without quotes, which is why a number key 1 and a string key '1' dump
        // alike.
        out += std::string(member.key) + ":" + Dump(member.value);
      }
      return out + "}";
    }
  }
  return "?";
}

// Reads `input` and dumps the value assigned to X (or the error text).
std::string ReadX(std::string input) {
  auto document = ParseFile(std::move(input));
  // The error text is returned in place of a dump so a failing case shows the message as the
  // actual value.
  if (!document.ok()) return "error: " + document.error().Text();
  // A missing X is kept apart from X = nil: Contains is true for the latter while Find gives an
  // absent value that dumps as nil.
  if (!document->Contains("X")) return "no X";
  return Dump(document->Find("X"));
}

// Gives the error text, or "no error" so cases can also assert that an input is accepted.
std::string ErrorOf(std::string input) {
  auto document = ParseFile(std::move(input));
  return document.ok() ? "no error" : document.error().Text();
}

struct Case {
  const char* name;
  std::string input;
  std::string want;
};

// EXPECT rather than ASSERT lets every case in a table run, and the name and input identify the
// one that failed.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(ReadX(c.input), c.want) << c.name << ": " << c.input;
  }
}

// Every number is a double. Hex reaches 0x7FFFFFFFFFFFFFFF and -0x8000000000000000, which dump
// rounded to 9.2233720368547758e+18. Underflow reads as a signed zero. The NUL case passes length
// 9 because the literal would otherwise stop at the NUL.
TEST(ParseFileTest, Scalars) {
  RunCases({
      {"true", "X = true", "true"},
      {"false", "X = false", "false"},
      {"nil is present without value", "X = nil", "nil"},
      {"integer", "X = 42", "42"},
      {"negative", "X = -7", "-7"},
      {"fraction", "X = -3.5", "-3.5"},
      {"leading point", "X = .5", "0.5"},
      {"trailing point", "X = 5.", "5"},
      {"exponent", "X = 1e3", "1000"},
      {"signed exponent", "X = 2.5E-3", "0.0025000000000000001"},
      {"exponent plus", "X = 1e+2", "100"},
      {"hex", "X = 0x1F", "31"},
      {"negative hex", "X = -0x10", "-16"},
      {"upper hex", "X = 0XfF", "255"},
      {"hex int64 min", "X = -0x8000000000000000", "-9.2233720368547758e+18"},
      {"hex int64 max", "X = 0x7FFFFFFFFFFFFFFF", "9.2233720368547758e+18"},
      {"negative zero", "X = -0", "-0"},
      {"underflow reads as zero", "X = 1e-400", "0"},
      {"negative underflow", "X = -1e-400", "-0"},
      {"smallest denormal", "X = 5e-324", "4.9406564584124654e-324"},
      {"16 digits", "X = 0.12345678901234567", "0.12345678901234566"},
      {"long mantissa", "X = 123456789012345678901234567890", "1.2345678901234568e+29"},
      {"leading zeros", "X = 007", "7"},
      {"double quoted", "X = \"hi\"", "'hi'"},
      {"single quoted", "X = 'hi'", "'hi'"},
      {"other quote inside", "X = 'say \"x\"'", "'say \"x\"'"},
      {"double inside double quotes", "X = \"it's\"", "'it\\39s'"},
      {"empty string", "X = ''", "''"},
      {"raw carriage return kept", "X = 'a\rb'", "'a\\13b'"},
      {"bytes kept as they are", "X = '\xC3\xA9\xFF'", "'\\195\\169\\255'"},
      {"NUL byte in string", std::string("X = 'a\0b'", 9), "'a\\0b'"},
  });
}

// A decimal escape takes at most three digits, so \0651 is A followed by 1. A backslash before LF,
// CR LF or a lone CR yields one line feed (\10).
TEST(ParseFileTest, Escapes) {
  RunCases({
      {"decimal", "X = 'a\\65b'", "'aAb'"},
      {"three digits then digit", "X = '\\0651'", "'A1'"},
      {"zero", "X = '\\0'", "'\\0'"},
      {"255", "X = '\\255'", "'\\255'"},
      {"letters", "X = '\\a\\b\\f\\n\\r\\t\\v'", "'\\7\\8\\12\\10\\13\\9\\11'"},
      {"quotes and backslash", "X = \"\\\"\\'\\\\\"", "'\"\\39\\92'"},
      {"backslash line feed", "X = 'a\\\nb'", "'a\\10b'"},
      {"backslash CR LF", "X = 'a\\\r\nb'", "'a\\10b'"},
      {"backslash CR alone", "X = 'a\\\rb'", "'a\\10b'"},
      {"escape next to plain text", "X = 'x\\ty' ", "'x\\9y'"},
  });
}

// A long bracket closes only at the same level, so ]] and ]=] are text inside a level-2 string.
// One leading LF, CR LF or CR is dropped, and backslashes are literal. "--[" without a full
// opening bracket is a line comment, an unclosed long comment ends the input without error, and a
// leading byte-order mark is skipped.
TEST(ParseFileTest, LongStringsAndComments) {
  RunCases({
      {"level 0", "X = [[a]]", "'a'"},
      {"level 2 holds ]]", "X = [==[a]]b]=]c]==]", "'a]]b]=]c'"},
      {"first line feed dropped", "X = [[\nab\n]]", "'ab\\10'"},
      {"CR LF dropped", "X = [[\r\nab]]", "'ab'"},
      {"only one line feed dropped", "X = [[\n\nab]]", "'\\10ab'"},
      {"CR alone dropped", "X = [[\rab]]", "'ab'"},
      {"no escapes", "X = [[a\\nb]]", "'a\\92nb'"},
      {"empty", "X = [[]]", "''"},
      {"line comment", "-- hello\nX = 1 -- trailing", "1"},
      {"long comment spans lines", "--[[ a\nb\n]] X = 2", "2"},
      {"long comment level 1", "--[=[ ]] ]=] X = 3", "3"},
      {"single bracket is a line comment", "--[ text\nX = 4", "4"},
      {"bracket then equals then text", "--[= text\nX = 5", "5"},
      {"unterminated long comment ends input", "X = 6 --[[ never closed", "6"},
      {"comment inside table", "X = { 1, --[[c]] 2 -- [2]\n}", "[1,2]"},
      {"comment between name and equals", "X --x\n= 7", "7"},
      {"byte-order mark", "\xEF\xBB\xBFX = 8", "8"},
      {"all whitespace kinds", " \t\n\v\f\rX\t=\v9\f", "9"},
  });
}

// An empty table reads as absent, and so does a table holding only empty tables. A list needs keys
// exactly 1..n (2.0 counts as 2). Positional nil or {} still uses up a position, leaving a gap
// that makes a map. Map keys are key text sorted by bytes, and a later duplicate replaces the
// earlier one. When every key is dropped (table key, nil key), the result is a present map with no
// entries, dumped as {}.
TEST(ParseFileTest, Tables) {
  RunCases({
      {"empty is absent", "X = {}", "nil"},
      {"only empty entries is absent", "X = { a = {} }", "nil"},
      {"nested empties", "X = { { {} }, nil }", "nil"},
      {"list", "X = { 'a', 'b', 'c' }", "['a','b','c']"},
      {"keys out of order", "X = { [2] = 'b', [1] = 'a' }", "['a','b']"},
      {"float keys", "X = { [2.0] = 'b', [1] = 'a' }", "['a','b']"},
      {"gap makes a map", "X = { [1] = 'a', [3] = 'c' }", "{1:'a',3:'c'}"},
      {"same position twice", "X = { [1] = 'a', 'b' }", "{1:'b'}"},
      {"positional nil counts", "X = { 1, nil, 3 }", "{1:1,3:3}"},
      {"positional empty table counts", "X = { 1, {}, 3 }", "{1:1,3:3}"},
      {"name and position", "X = { x = 1, 2 }", "{1:2,x:1}"},
      {"boolean key", "X = { [true] = 1, [false] = 0 }", "{false:0,true:1}"},
      {"table key dropped", "X = { [{1}] = 2 }", "{}"},
      {"empty map inside a list", "X = { 'c', { [{0}] = 'c' } }", "['c',{}]"},
      {"nil key dropped", "X = { [nil] = 2, a = 1 }", "{a:1}"},
      {"later key replaces", "X = { a = 1, b = 2, a = 3 }", "{a:3,b:2}"},
      {"number and string key share text", "X = { [1] = 'n', ['1'] = 's', x = 0 }", "{1:'s',x:0}"},
      {"number key text", "X = { [1.5] = 1, [1e21] = 2, [-0.0] = 3, [0.1] = 4 }",
       "{-0:3,0.1:4,1.5:1,1000000000000000000000:2}"},
      {"zero is not a position", "X = { [0] = 'z', 'a' }", "{0:'z',1:'a'}"},
      {"fractional key", "X = { [1.5] = 'a' }", "{1.5:'a'}"},
      {"key beyond count", "X = { [2] = 'b' }", "{2:'b'}"},
      {"nil values dropped from map", "X = { a = nil, b = 1 }", "{b:1}"},
      {"map sorted by bytes", "X = { b = 1, a = 2, B = 3, ['\xC3\xA9'] = 4 }",
       "{B:3,a:2,b:1,\xC3\xA9:4}"},
      {"semicolons", "X = { 1; 2; }", "[1,2]"},
      {"trailing comma", "X = { 1, 2, }", "[1,2]"},
      {"keyword-like name key", "X = { nil = 1, true = 2 }", "{nil:1,true:2}"},
      {"names as values", "X = { true, false, nil }", "[true,false]"},
      {"long string value not a key", "X = { [[a]], [==[b]==] }", "['a','b']"},
      {"bracketed long string key", "X = { [ [[k]] ] = 1 }", "{k:1}"},
      {"bracketed key with spaces", "X = { [ \"k\" ]\n=\n1 }", "{k:1}"},
      {"game style", "X = {\n\t[\"a\"] = {\n\t\t\"x\", -- [1]\n\t\t\"y\", -- [2]\n\t},\n\t[0] = false,\n}",
       "{0:false,a:['x','y']}"},
      {"mixed list and hash", "X = { 'a', 'b', [0] = false, n = 2 }", "{0:false,1:'a',2:'b',n:2}"},
  });
}

TEST(ParseFileTest, TopLevel) {
  // A local assignment is read like a global, and semicolons separate statements. The second b
  // replaces the first. c = nil and d = {} stay as names with absent values, so Contains("c") is
  // true while Find("c") is not present.
  auto document = ParseFile("local a = 5; b = 'x'\nc = nil\nd = {}\nb = 'y';");
  ASSERT_TRUE(document.ok()) << document.error().Text();
  EXPECT_EQ(Dump(document->globals()), "{a:5,b:'y',c:nil,d:nil}");
  EXPECT_TRUE(document->Contains("c"));
  EXPECT_FALSE(document->Find("c").present());
  EXPECT_FALSE(document->Contains("e"));

  // Empty, blank, comment-only and BOM-only inputs all give a present globals map with zero
  // entries rather than an error.
  for (std::string empty : {"", "  \n\t", "-- only a comment", "\xEF\xBB\xBF"}) {
    auto result = ParseFile(empty);
    ASSERT_TRUE(result.ok()) << empty;
    EXPECT_TRUE(result->globals().is_map());
    EXPECT_EQ(result->globals().size(), 0u);
  }
}

TEST(ParseFileTest, Errors) {
  struct ErrorCase {
    std::string input;
    std::string want;
  } cases[] = {
      {"X = foo", "lua data line 1: unexpected name \"foo\" (only data is allowed)"},
      {"X = 1 +", "lua data line 1: expected a name"},
      {"X = { 1 + 2 }", "lua data line 1: expected ',' or '}' in table"},
      {"X = { 1 2 }", "lua data line 1: expected ',' or '}' in table"},
      {"X = {", "lua data line 1: unexpected end of file"},
      {"X = { 1,", "lua data line 1: unexpected end of file"},
      {"X = { 1", "lua data line 1: expected ',' or '}' in table"},
      {"X =", "lua data line 1: unexpected end of file"},
      {"X", "lua data line 1: expected '='"},
      {"X 1", "lua data line 1: expected '='"},
      {"a.b = 1", "lua data line 1: expected '='"},
      {"print('x')", "lua data line 1: expected '='"},
      {"return { }", "lua data line 1: expected '='"},
      {"local = 1", "lua data line 1: expected a name"},
      {"1 = 2", "lua data line 1: expected a name"},
      {"X = 0x1p4", "lua data line 1: bad number \"0x1p4\""},
      {"X = 0x1.8", "lua data line 1: bad number \"0x1.8\""},
      {"X = 0x", "lua data line 1: bad number \"0x\""},
      {"X = 0x10000000000000000", "lua data line 1: bad number \"0x10000000000000000\""},
      {"X = 0x8000000000000000", "lua data line 1: bad number \"0x8000000000000000\""},
      {"X = 1e999", "lua data line 1: bad number \"1e999\""},
      {"X = -1e999", "lua data line 1: bad number \"-1e999\""},
      {"X = 12abc", "lua data line 1: bad number \"12abc\""},
      {"X = 1e", "lua data line 1: bad number \"1e\""},
      {"X = 1e+", "lua data line 1: bad number \"1e+\""},
      {"X = .", "lua data line 1: bad number \".\""},
      {"X = -", "lua data line 1: bad number \"-\""},
      {"X = - 1", "lua data line 1: bad number \"-\""},
      {"X = 1.2.3", "lua data line 1: bad number \"1.2.3\""},
      {"X = 1e5e+3", "lua data line 1: bad number \"1e5e+3\""},
      {"X = '\\300'", "lua data line 1: bad escape \\300"},
      {"X = '\\256'", "lua data line 1: bad escape \\256"},
      {"X = '\\x41'", "lua data line 1: bad escape \\x"},
      {"X = '\\z'", "lua data line 1: bad escape \\z"},
      {"X = '\\\xC3\xA9'", "lua data line 1: bad escape \\\xC3\x83"},
      {"X = 'ab\ncd'", "lua data line 1: newline in string"},
      {"X = 'ab\\n\ncd'", "lua data line 1: newline in string"},
      {"X = 'abc", "lua data line 1: unterminated string"},
      {"X = 'abc\\", "lua data line 1: unterminated string"},
      {"X = 'a\\tbc", "lua data line 1: unterminated string"},
      {"X = [[abc\n\n", "lua data line 3: unterminated long string"},
      {"X = [==[abc]=]", "lua data line 1: unterminated long string"},
      {"X = [=x", "lua data line 1: unexpected '['"},
      {"X = [ 1 ]", "lua data line 1: unexpected '['"},
      {"X = { [=x] = 1 }", "lua data line 1: unexpected '['"},
      {"X = { [1 = 2 }", "lua data line 1: expected ']'"},
      {"X = { [1] 2 }", "lua data line 1: expected '='"},
      {"X = { [", "lua data line 1: unexpected end of file"},
      {"X = { a b }", "lua data line 1: unexpected name \"a\" (only data is allowed)"},
      {"X = { a == 1 }", "lua data line 1: unexpected character '='"},
      {"X = @", "lua data line 1: unexpected character '@'"},
      {"X = \xEF\xBB\xBF", "lua data line 1: unexpected character '\xC3\xAF'"},
      {std::string("X = \0", 5), "lua data line 1: unexpected character '\\x00'"},
      {"\n\nX = 1\nY = foo\n", "lua data line 4: unexpected name \"foo\" (only data is allowed)"},
      {"X = {\n1,\n2\n3}", "lua data line 4: expected ',' or '}' in table"},
      {"X = 'a'\n\xEF\xBB\xBFY = 1", "lua data line 2: expected a name"},
      {"function f() end", "lua data line 1: expected '='"},
      {"<html><body>", "lua data line 1: expected a name"},
  };
  // The input is printed with each mismatch because these cases carry no names.
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(ErrorOf(c.input), c.want) << c.input;
  }
}

// n nested tables around `inner`: { { ... inner ... } }.
std::string Nested(int n, const std::string& inner) {
  // Nested(2, "1") gives "{{1}}"; with n = 64 the 1 sits inside the 64th table.
  return std::string(n, '{') + inner + std::string(n, '}');
}

// The limit is kMaxDepth = 64. The error comes only when a value or key is read inside a deeper
// table, which is why an empty 65th table passes.
TEST(ParseFileTest, NestingLimit) {
  // 64 non-empty tables read; a value inside a 65th does not.
  auto ok = ParseFile("X = " + Nested(64, "1"));
  ASSERT_TRUE(ok.ok()) << ok.error().Text();
  Value v = ok->Find("X");
  // A non-empty table with one positional entry is a list, so element 0 leads one level down each
  // time.
  for (int i = 0; i < 64; ++i) {
    ASSERT_TRUE(v.is_list()) << i;
    v = v[0];
  }
  EXPECT_EQ(v.number(), 1);

  EXPECT_EQ(ErrorOf("X = " + Nested(65, "1")),
            "lua data line 1: tables nested too deeply");
  EXPECT_EQ(ErrorOf("X = " + Nested(65, "a = 1")),
            "lua data line 1: tables nested too deeply");
  EXPECT_EQ(ErrorOf("X = " + Nested(65, "true")),
            "lua data line 1: tables nested too deeply");
  EXPECT_EQ(ErrorOf("X = " + Nested(65, "[1] = 1")),
            "lua data line 1: tables nested too deeply");
  // An empty 65th table holds no value, so nothing is read inside it.
  EXPECT_EQ(ErrorOf("X = " + Nested(65, "")), "no error");
  // The error stops the read long before the stack could run out.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "{ [\"k\"] =\n";
  EXPECT_EQ(ErrorOf("X = " + deep), "lua data line 65: tables nested too deeply");
}

TEST(ParseFileTest, HostileInput) {
  // Numbers with thousands of digits.
  std::string digits(10000, '7');
  // Ten thousand sevens overflow a double and are refused. Only the start is compared because the
  // message repeats the whole number.
  EXPECT_EQ(ErrorOf("X = " + digits).substr(0, 30), "lua data line 1: bad number \"7");
  // One after 10000 zeros underflows to 0, and 1 followed by 10000 zeros is exactly 1, so long but
  // finite digit runs are accepted.
  auto small = ParseFile("X = 0." + std::string(10000, '0') + "1");
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->Find("X").number(), 0);
  auto exact = ParseFile("X = 1." + std::string(10000, '0'));
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->Find("X").number(), 1);
  EXPECT_EQ(ErrorOf("X = 0x" + std::string(10000, 'f')).substr(0, 31),
            "lua data line 1: bad number \"0x");

  // An unterminated long bracket in front of a large input.
  std::string large = "X = [[" + std::string(4 << 20, 'a') + "\n]=]";
  EXPECT_EQ(ErrorOf(large), "lua data line 2: unterminated long string");
  std::string brackets = "X = [==[";
  // The text holds only closings of levels 1 and 3, never ]==], so the level-2 string opened by
  // [==[ never closes.
  for (int i = 0; i < 200000; ++i) brackets += "]=]===]";
  EXPECT_EQ(ErrorOf(brackets), "lua data line 1: unterminated long string");
  // An unclosed long comment running to the end of a 1 MiB input is accepted rather than reported.
  EXPECT_EQ(ErrorOf("--[[" + std::string(1 << 20, '-')), "no error");
}

// "X='a'" is short enough for a std::string to keep it inside the object. x is taken from `moved`
// and read after `moved` was moved away, which works because Document holds its input through a
// unique_ptr.
TEST(ParseFileTest, ViewsSurviveMovingTheDocument) {
  // A short input lives inside the std::string object itself; the document
  // must keep its bytes where the views point.
  auto result = ParseFile("X='a'");
  ASSERT_TRUE(result.ok());
  Document moved = std::move(*result);
  Value x = moved.Find("X");
  Document again = std::move(moved);
  EXPECT_EQ(x.string(), "a");
  EXPECT_EQ(again.Find("X").string(), "a");
}

}  // namespace
}  // namespace kv::luav
