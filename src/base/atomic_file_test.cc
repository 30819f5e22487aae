#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kv {
namespace {

TEST(AtomicFileTest, WritesWithModeAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const std::string path = dir.Join("out.json");
  ASSERT_TRUE(WriteFileAtomic(path, "first").ok());
  ASSERT_TRUE(WriteFileAtomic(path, "second").ok());
  EXPECT_EQ(*ReadWholeFile(path), "second");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicFileTest, FixedTemporaryNameIsReplaced) {
  testing::TempDir dir;
  dir.Write("settings.json.tmp", "stale leftover");
  const std::string path = dir.Join("settings.json");
  ASSERT_TRUE(WriteFileAtomic(path, "{}", {.mode = 0600, .temp_name = "settings.json.tmp"}).ok());
  EXPECT_EQ(*ReadWholeFile(path), "{}");
  EXPECT_FALSE(std::filesystem::exists(dir.Join("settings.json.tmp")));
}

TEST(AtomicFileTest, FailedRenameLeavesTargetAndNoTemporaryFile) {
  testing::TempDir dir;
  // A folder in the way makes the final rename fail, even for root.
  dir.Write("target/inside.txt", "original");
  EXPECT_FALSE(WriteFileAtomic(dir.Join("target"), "new").ok());
  EXPECT_EQ(*ReadWholeFile(dir.Join("target/inside.txt")), "original");
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicFileTest, MissingFolderAndMissingFileGiveErrorsNamingThePath) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/no/such/folder/file";
  auto status = WriteFileAtomic(path, "x");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().Text().find("no such file or directory"), std::string::npos);
  auto read = ReadWholeFile(dir.path() + "/absent");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().Text(), "open " + dir.path() + "/absent: no such file or directory");
}

}  // namespace
}  // namespace kv
