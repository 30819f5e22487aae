/*
 * Checks both number formatters against tables of expected text, covering -0, powers of ten, 2^53
 * and 2^60, the smallest subnormal and the largest double.
 */
#include "luav/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace kv::luav {
namespace {

std::string Plain(double value) {
  // Sized to kMaxPlainNumberLength, as FormatPlainNumber requires of its output buffer.
  char buf[kMaxPlainNumberLength];
  return std::string(buf, FormatPlainNumber(value, buf));
}

std::string Lua(double value) {
  std::string out;
  AppendLuaNumber(value, out);
  return out;
}

TEST(FormatPlainNumberTest, FewestDigitsWithoutExponent) {
  struct Case {
    double value;
    std::string want;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {3, "3"},
      {-17, "-17"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {-0.25, "-0.25"},
      {1e21, "1000000000000000000000"},
      // Shortest digits, padded: not the exact binary value 99999999999999991611392.
      {1e23, "100000000000000000000000"},
      {1e-7, "0.0000001"},
      {9007199254740992.0, "9007199254740992"},   // 2^53
      {9007199254740994.0, "9007199254740994"},
      {1152921504606846976.0, "1152921504606847000"},  // 2^60
      {123456.789, "123456.789"},
      {5e-324, "0." + std::string(323, '0') + "5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Plain(c.value), c.want) << c.value;
  }
}

TEST(FormatPlainNumberTest, LargestValueFits) {
  std::string text = Plain(std::numeric_limits<double>::max());
  // The largest double is about 1.8e308, so its integer part has 309 places.
  EXPECT_EQ(text.size(), 309u);
  EXPECT_EQ(text.substr(0, 17), "17976931348623157");
  // The sign, "0.", 323 zeros and the final 5 of negative denorm_min make 327 characters.
  EXPECT_EQ(Plain(-std::numeric_limits<double>::denorm_min()).size(), 327u);
}

// Pairs of cases sit on each side of a boundary: 999999999999999 against 1e15 for integer form,
// 0.0001 against 0.00001 and 999999.5 against 9999999.5 for plain against exponent form.
TEST(AppendLuaNumberTest, WriterNumberRules) {
  struct Case {
    double value;
    const char* want;
  } cases[] = {
      {3.0, "3"},
      {-2.0, "-2"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {0.5, "0.5"},
      {-0.5, "-0.5"},
      {123456.5, "123456.5"},
      {1234567.5, "1.2345675e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {0.000123, "0.000123"},
      {1e20, "1e+20"},
      {999999999999999.0, "999999999999999"},
      {-999999999999999.0, "-999999999999999"},
      {1e15, "1e+15"},
      {-1e15, "-1e+15"},
      {1.5e300, "1.5e+300"},
      {5e-324, "5e-324"},
      {2.5e-10, "2.5e-10"},
      {99999.5, "99999.5"},
      {999999.5, "999999.5"},
      {9999999.5, "9.9999995e+06"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lua(c.value), c.want) << c.value;
  }
}

}  // namespace
}  // namespace kv::luav
