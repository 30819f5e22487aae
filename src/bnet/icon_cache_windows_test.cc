#include <gtest/gtest.h>

#include <chrono>

#include "base/folder_listing.h"
#include "bnet/errors.h"
#include "bnet/icon_cache.h"
#include "bnet/slug.h"
#include "support/temp_dir.h"

namespace kv::bnet {
namespace {

// The picture folder below a long non-ASCII settings path: a picture on
// disk is found, an old one is pruned, and Clear removes the folder and
// stops writes begun before it.
TEST(IconCacheWindowsTest, FindsPrunesAndClearsBelowALongNonAsciiPath) {
  testing::TempDir dir;
  const std::string folder = dir.Deep("Roaming/Körvel Companion") + "/pictures";
  SystemTime now = std::chrono::system_clock::now();
  IconCache cache(folder, [] { return nullptr; }, {.now = [&] { return now; }});

  ASSERT_TRUE(cache.WriteIfCurrent(cache.Epoch(), "item-19019.img", "\x89PNG\r\n\x1a\n").ok());
  const auto cached = cache.Cached("item-19019");
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(*cached, folder + "/item-19019.img");

  cache.Prune();  // still fresh
  EXPECT_TRUE(cache.Cached("item-19019"));
  now += kPictureFresh + std::chrono::hours(1);
  cache.Prune();
  EXPECT_FALSE(cache.Cached("item-19019"));

  ASSERT_TRUE(cache.WriteIfCurrent(cache.Epoch(), "armory.json", "{}").ok());
  const uint64_t before = cache.Epoch();
  ASSERT_TRUE(cache.Clear().ok());
  EXPECT_FALSE(ListFolder(folder).ok());
  EXPECT_TRUE(cache.WriteIfCurrent(before, "armory.json", "{}").error().Is(kSignedOut));
}

// Realm and character names are lower-cased with the system's Unicode
// tables, as on Linux.
TEST(SlugWindowsTest, LowersNonAsciiNames) {
  const struct {
    std::string_view in, want;
  } cases[] = {
      {"Thrall", "thrall"},
      {"ÄRGERLICH Ωμέγα", "ärgerlich ωμέγα"},
      {"Пламегор", "пламегор"},
      {"bad \xff byte", "bad \xff byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(Lower(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace kv::bnet
