/*
 * Round-trips a highly repetitive text through Gzip and Gunzip, checks the magic bytes and ratio,
 * and checks that a limit one byte short, a truncated body and plain JSON all fail.
 */
#include "base/gzip.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(GzipTest, RoundTripsAndRefusesDamage) {
  const std::string text = std::string(100000, 'a') + "{\"characters\":[]}";
  auto packed = Gzip(text);
  ASSERT_TRUE(packed.ok());
  EXPECT_LT(packed->size(), text.size() / 10);
  EXPECT_EQ(static_cast<unsigned char>((*packed)[0]), 0x1f);  // the gzip magic
  EXPECT_EQ(static_cast<unsigned char>((*packed)[1]), 0x8b);
  EXPECT_EQ(*Gunzip(*packed, text.size()), text);
  // Empty input still yields a valid gzip member, and a zero limit admits its empty output.
  EXPECT_EQ(*Gunzip(*Gzip(""), 0), "");

  EXPECT_FALSE(Gunzip(*packed, text.size() - 1).ok());  // over the limit
  EXPECT_FALSE(Gunzip(packed->substr(0, packed->size() / 2), text.size()).ok());  // cut
  EXPECT_FALSE(Gunzip("{\"plain\":true}", 1000).ok());
}

}  // namespace
}  // namespace kv
