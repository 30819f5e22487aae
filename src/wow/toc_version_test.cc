/*
 * Table tests for manifest version parsing, on text and on real files, and for IsVersion and
 * NewerVersion, with each case labelled so that a failure names it.
 */
#include "wow/toc_version.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::wow {
namespace {

TEST(TocVersionTest, ParsesTheFirstVersionLine) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  };
  // The cases cover spacing and line endings, key spelling, the byte-order mark, which line wins,
  // empty values, multi-byte spaces, and the 65536-byte line limit on both sides.
  const Case cases[] = {
      {"plain", "## Interface: 11505\n## Version: 0.9.6\n", "0.9.6"},
      {"crlf and padding", "## Title: Wayloom\r\n##   x\r\n## Version:   1.2.3  \r\n", "1.2.3"},
      {"no space after the hashes", "##Version: 0.9.6\n", "unknown"},
      {"lower case key", "## version: 0.9.6\n", "unknown"},
      {"byte-order mark", "\xEF\xBB\xBF## Version: 2.0\n", "2.0"},
      {"indented", "  \t## Version: 3\n", "3"},
      {"first line wins", "## Version: 1\n## Version: 2\n", "1"},
      {"last line without newline", "## Title: x\n## Version: 4.5", "4.5"},
      {"empty value", "## Version:\n", "unknown"},
      {"no-break spaces trimmed", "## Version:\xC2\xA0" "5.1\xE3\x80\x80\n", "5.1"},
      {"empty file", "", "unknown"},
      {"only other lines", "## Interface: 11505\nWayloom.lua\n", "unknown"},
      {"long line ends the scan", std::string(65537, 'x') + "\n## Version: 9\n", "unknown"},
      {"line at the limit is fine", std::string(65536, 'x') + "\n## Version: 9\n", "9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseTocVersion(c.text), c.want) << c.name;
  }
}

TEST(TocVersionTest, ReadsTheFile) {
  kv::testing::TempDir dir;
  const std::string toc = dir.Write("Wayloom.toc", "## Version: 0.9.6\n");
  EXPECT_EQ(TocVersion(toc), "0.9.6");
  EXPECT_EQ(TocVersion(dir.Write("empty.toc", "")), "unknown");
  // A missing file and a folder both give "", while the empty file above gives "unknown": not
  // installed, as against installed without a version.
  EXPECT_EQ(TocVersion(dir.Join("missing.toc")), "");
  EXPECT_EQ(TocVersion(dir.path()), "");  // a folder cannot be read as a file
}

TEST(IsVersionTest, EveryPartStartsWithADigit) {
  for (std::string_view yes : {"0.9.6", "1", "1.2-beta", "10.0.5a"}) EXPECT_TRUE(IsVersion(yes)) << yes;
  // "+1" fails because IsVersion wants a digit first, even though NewerVersion reads it as 1.
  for (std::string_view no : {"", "unknown", "v1.2", "@project-version@", "1..2", "1.", ".1", "+1"}) {
    EXPECT_FALSE(IsVersion(no)) << no;
  }
}

TEST(NewerVersionTest, ComparesPartByPart) {
  struct Case {
    std::string_view a, b;
    bool a_newer, b_newer;
  };
  // Both directions are checked, so a pair where neither is newer is equal; "1..2" beats "1.0.1"
  // because the empty part reads as 0 and the third parts give 2 > 1.
  const Case cases[] = {
      {"0.10.0", "0.9.6", true, false},
      {"1.0", "1.0.0", false, false},
      {"1.2-beta", "1.2", false, false},
      {"1.2-beta", "1.1.9", true, false},
      {"2", "10", false, true},
      {"", "0", false, false},
      {"", "0.0.1", false, true},
      {"unknown", "0.1", false, true},
      {"+3.1", "3", true, false},
      {"-1", "0", false, true},
      {"1..2", "1.0.1", true, false},
      {"99999999999999999999", "1", false, true},  // too large reads as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NewerVersion(c.a, c.b), c.a_newer) << c.a << " vs " << c.b;
    EXPECT_EQ(NewerVersion(c.b, c.a), c.b_newer) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace kv::wow
