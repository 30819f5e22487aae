#include "chatlog/xp_table.h"

#include <gtest/gtest.h>

namespace kv::chatlog {
namespace {

TEST(XPTableTest, Entries) {
  const std::pair<int64_t, int64_t> cases[] = {
      {-1, 0}, {0, 0}, {1, 400}, {2, 900}, {10, 7600}, {11, 8800}, {20, 23200}, {30, 47400},
      {40, 90700}, {50, 147500}, {58, 202300}, {59, 209800}, {60, 0}, {61, 0}, {1000, 0},
  };
  for (const auto& [level, xp] : cases) EXPECT_EQ(XPForLevel(level), xp) << level;
  // The table only ever grows from one level to the next.
  for (int level = 2; level < kMaxLevel; ++level) {
    EXPECT_GT(XPForLevel(level), XPForLevel(level - 1)) << level;
  }
  int64_t total = 0;
  for (int64_t xp : kXPPerLevel) total += xp;
  EXPECT_EQ(total, 4084700);  // experience from level 1 to 60
}

}  // namespace
}  // namespace kv::chatlog
