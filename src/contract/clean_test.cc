#include "contract/clean.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "base/go_text.h"

namespace kv::contract {
namespace {

TEST(CleanTest, MakesTextSafeForTheGame) {
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  } cases[] = {
      {"plain", "Kill 8 boars", "Kill 8 boars"},
      {"colour escape", "|cffff0000Red|r text", "/cffff0000Red/r text"},
      {"line feed", "first\nsecond", "first second"},
      {"runs and ends", " \t a \r\n\n  b \t", "a b"},
      {"control characters", "a\x01" "b\x7F" "c\x1B", "a b c"},
      {"invalid bytes removed", "gr\xFF" "ind \xE6\x97", "grind"},
      {"bad bytes between words do not join them", "a \xC0 b", "a b"},
      {"Unicode spaces", "a\xC2\xA0" "b\xE3\x80\x80" "c\xE2\x80\x83" "d\xC2\x85" "e", "a b c d e"},
      {"letters kept", "caf\xC3\xA9 \xF0\x9F\x90\x89", "caf\xC3\xA9 \xF0\x9F\x90\x89"},
      {"replacement character kept", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"only white space", " \n\t ", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Clean(c.in, 240), c.want) << c.name;
  }
}

TEST(CleanTest, CutsLongTextAtACharacterStart) {
  const std::string e_acute = "\xC3\xA9";
  const std::string dragon = "\xF0\x9F\x90\x89";
  struct Case {
    const char* name;
    std::string in;
    size_t max;
    std::string want;
  } cases[] = {
      {"fits exactly", std::string(240, 'a'), 240, std::string(240, 'a')},
      {"250 bytes", std::string(250, 'a'), 240, std::string(237, 'a') + "..."},
      // Byte 237 is the second byte of the é: the text ends before it.
      {"cut inside a two-byte character", std::string(236, 'a') + e_acute + std::string(20, 'b'),
       240, std::string(236, 'a') + "..."},
      {"cut just before a two-byte character", std::string(237, 'a') + e_acute + std::string(20, 'b'),
       240, std::string(237, 'a') + "..."},
      {"cut inside a four-byte character", std::string(235, 'a') + dragon + std::string(9, 'b'),
       240, std::string(235, 'a') + "..."},
      {"length counts after cleaning", "  " + std::string(10, 'x') + "  \n  ", 10,
       std::string(10, 'x')},
      {"a cut may leave a space before the dots", "abcd efgh", 8, "abcd ..."},
      {"the bar counts as one byte", std::string(5, '|'), 5, "/////"},
      {"tiny limits keep whole characters", e_acute + e_acute, 3, "..."},
      {"below the dots", e_acute + "x", 2, e_acute},
      {"below the dots inside a character", e_acute + "x", 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Clean(c.in, c.max), c.want) << c.name;
  }
}

// Whatever comes in, what comes out is short enough, valid UTF-8 and free of
// the bytes the game treats specially.
TEST(CleanTest, RandomBytesComeOutSafe) {
  std::mt19937 rng(20240501);
  const char* pieces[] = {"|", " ", "\n", "\t", "\xC3\xA9", "\xF0\x9F\x90\x89", "\xE3\x80\x80",
                          "\xFF", "\xE6\x97", "a", "Zz", "\x7F", "\x01"};
  for (int round = 0; round < 2000; ++round) {
    std::string in;
    for (int i = 0, n = static_cast<int>(rng() % 80); i < n; ++i) {
      in += pieces[rng() % std::size(pieces)];
    }
    const size_t max = 3 + rng() % 60;
    const std::string out = Clean(in, max);
    ASSERT_LE(out.size(), max) << in;
    EXPECT_EQ(out.find('|'), std::string::npos);
    EXPECT_EQ(out.find("  "), std::string::npos);
    std::string_view rest = out;
    while (!rest.empty()) {
      size_t width = 0;
      const char32_t r = decode_rune(rest, width);
      ASSERT_FALSE(r == 0xFFFD && width == 1) << "invalid UTF-8 in " << out;
      EXPECT_FALSE(r < 32 || r == 127) << out;
      rest.remove_prefix(width);
    }
    EXPECT_EQ(Clean(out, max), out) << "cleaning twice changed " << out;
  }
}

TEST(TrimSpaceTest, TrimsAsciiAndUnicodeSpace) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"\n a b \n", "a b"},
      {"\xE3\x80\x80x\xC2\xA0", "x"},
      {"x\xFF ", "x\xFF"},
      {"\xC3\xA9 ", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimSpace(c.in), c.want) << c.in;
  }
}

}  // namespace
}  // namespace kv::contract
