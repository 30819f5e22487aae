/*
 * Table tests for version parsing and comparison. ParseVersion accepts one optional 'v', leading
 * zeros and the full uint64_t range in each of exactly three parts, and rejects signs, spaces,
 * suffixes, empty parts and wrong part counts. Newer compares the parts as numbers, so 10 is
 * greater than 9, and it treats an unparsable current version as older than any valid candidate.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace kv::update {
namespace {

TEST(VersionTest, ParsesOnlyThreeDecimalParts) {
  struct Case {
    std::string_view text;
    std::optional<Version> want;
  };
  const Case cases[] = {
      {"1.2.3", Version{1, 2, 3}},
      {"v0.0.10", Version{0, 0, 10}},
      {"007.1.0", Version{7, 1, 0}},
      {"18446744073709551615.0.0", Version{18446744073709551615u, 0, 0}},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"99999999999999999999.0.0", std::nullopt},
      {"vv1.2.3", std::nullopt},
      {"1..3", std::nullopt},
      {"1.2.3.", std::nullopt},
      {"1.2.-3", std::nullopt},
      {"1.2.+3", std::nullopt},
      {" 1.2.3", std::nullopt},
      {"1.2.3-beta", std::nullopt},
      {"dev", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseVersion(c.text), c.want) << c.text;
  }
}

TEST(VersionTest, NewerComparesNumbersPartByPart) {
  struct Case {
    std::string_view candidate, current;
    bool want;
  };
  const Case cases[] = {
      {"v1.2.10", "1.2.9", true},
      {"1.3.0", "1.2.99", true},
      {"2.0.0", "1.99.99", true},
      {"1.2.3", "1.2.3", false},
      {"v1.2.3", "1.2.3", false},
      {"1.2.2", "1.2.3", false},  // a downgrade
      {"0.9.0", "1.0.0", false},
      {"1.2", "1.0.0", false},
      {"garbage", "1.0.0", false},
      {"1.0.0", "dev", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Newer(c.candidate, c.current), c.want) << c.candidate << " vs " << c.current;
  }
}

}  // namespace
}  // namespace kv::update
