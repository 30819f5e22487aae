/*
 * Checks quote, quote_rune, format_float_v and decode_rune against expected Go-style outputs,
 * including invalid, overlong, surrogate and truncated UTF-8.
 */
#include "base/go_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

TEST(QuoteTest, MatchesGoQuoting) {
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"say \"hi\"\\", R"("say \"hi\"\\")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string("\x00\x1f\x7f", 3), R"("\x00\x1f\x7f")"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},  // printable UTF-8 kept
      {"\xFF" "a\xC3", R"("\xffa\xc3")"},                              // invalid bytes
      {"\xC2\xA0", R"("\u00a0")"},                                     // no-break space
      {"\xE2\x80\x8B", R"("\u200b")"},                                 // zero-width space
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},                         // language tag
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},                            // a real U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.want) << c.want;
}

TEST(QuoteTest, SingleRune) {
  EXPECT_EQ(quote_rune('x'), "'x'");
  EXPECT_EQ(quote_rune('\''), R"('\'')");
  EXPECT_EQ(quote_rune('"'), "'\"'");
  EXPECT_EQ(quote_rune('\n'), R"('\n')");
  // A surrogate is not a character, so quote_rune replaces it with U+FFFD, which is printable and
  // appears as its bytes.
  EXPECT_EQ(quote_rune(0xD800), "'\xEF\xBF\xBD'");
}

TEST(FormatFloatTest, MatchesGoV) {
  const struct {
    double in;
    std::string want;
  } cases[] = {
      {0, "0"},         {1, "1"},          {-2.5, "-2.5"},         {0.1, "0.1"},
      {100000, "100000"}, {1e6, "1e+06"},  {1234567, "1.234567e+06"}, {1e21, "1e+21"},
      {0.0001, "0.0001"}, {0.00001, "1e-05"}, {-0.0, "-0"},
      {1.0 / 0.0, "+Inf"}, {-1.0 / 0.0, "-Inf"},
  };
  // -0.0 keeps its sign as "-0", and 1e21 stays in exponent form as "1e+21".
  for (const auto& c : cases) EXPECT_EQ(format_float_v(c.in), c.want) << c.want;
  EXPECT_EQ(format_float_v(std::nan("")), "NaN");
}

TEST(Utf8Test, DecodeRejectsOverlongAndSurrogates) {
  size_t width;
  EXPECT_EQ(decode_rune("\xC0\x80", width), 0xFFFDu);  // overlong NUL
  EXPECT_EQ(width, 1u);
  EXPECT_EQ(decode_rune("\xED\xA0\x80", width), 0xFFFDu);  // surrogate
  EXPECT_EQ(decode_rune("\xF0\x9F\x98\x80", width), 0x1F600u);
  EXPECT_EQ(width, 4u);
  EXPECT_EQ(decode_rune("\xF0\x9F\x98", width), 0xFFFDu);  // cut short
  EXPECT_EQ(width, 1u);
  // append_rune reverses the four-byte decode above.
  std::string out;
  append_rune(out, 0x1F600);
  EXPECT_EQ(out, "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kv
