/*
 * Checks that FsPath gives the long backslash form and that Utf8Path turns it back. It also checks
 * that a path over 300 characters reaches the right file and that a non-UTF-8 path reaches none.
 */
#include "base/fs_path.h"

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "support/temp_dir.h"

namespace kv {
namespace {

TEST(FsPathWindowsTest, NonAsciiAndLongPathsReachTheRightFile) {
  EXPECT_EQ(FsPath("C:/Grüße/ключ").native(), L"\\\\?\\C:\\Grüße\\ключ");
  EXPECT_EQ(Utf8Path(FsPath("C:/Grüße/ключ")), "C:/Grüße/ключ");
  EXPECT_EQ(Utf8Path(FsPath("C:/Grüße/ключ").filename()), "ключ");
  testing::TempDir dir;
  std::string deep = dir.path() + "/Jörmungandr";
  while (deep.size() < 300) deep += "/deeper and deeper";
  const std::string file = deep + "/settings.json";
  ASSERT_TRUE(WriteFileAtomic(file, "{}").ok());
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::exists(FsPath(file), ec)) << ec.message();
  // Two bytes: the "{}" just written.
  EXPECT_EQ(std::filesystem::file_size(FsPath(file), ec), 2u);
  EXPECT_FALSE(std::filesystem::exists(FsPath(deep + "/other.json"), ec));
  EXPECT_FALSE(std::filesystem::exists(FsPath("C:/caf\xE9"), ec));  // not UTF-8: no file
}

}  // namespace
}  // namespace kv
