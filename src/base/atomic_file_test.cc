/*
 * Tests the atomic write and the read in a temporary folder: the content and permission bits
 * written, that no temporary file is left after a success or a failed rename, that created folders
 * get folder_mode while existing ones keep theirs, and the wording of path errors.
 */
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
  // 0600 is the default AtomicWriteOptions::mode; the mask drops the file-type bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++entries;
  // One entry means the randomly named temporary file was renamed away, not left beside the
  // target.
  EXPECT_EQ(entries, 1);
}

TEST(AtomicFileTest, FixedTemporaryNameIsReplaced) {
  testing::TempDir dir;
  // The leftover has exactly the chosen temporary name, so the write must truncate and reuse it
  // rather than fail or append to it.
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
  // Only the folder named target remains: the temporary file was unlinked after the rename failed.
  EXPECT_EQ(entries, 1);
}

TEST(AtomicFileTest, MakesTheMissingFoldersFirst) {
  testing::TempDir dir;
  // A fixed umask of 022 keeps the expected modes independent of the runner's; 0755 and 0700 both
  // pass through it unchanged.
  const mode_t old_umask = ::umask(022);
  const std::string existing = dir.Join("game");
  ASSERT_EQ(::mkdir(existing.c_str(), 0750), 0);
  ASSERT_TRUE(WriteFileAtomic(existing + "/Companion/Inbox/Inbox.lua", "x").ok());
  ASSERT_TRUE(WriteFileAtomic(dir.path() + "/own/state.json", "y", {.folder_mode = 0700}).ok());
  ::umask(old_umask);
  EXPECT_EQ(*ReadWholeFile(existing + "/Companion/Inbox/Inbox.lua"), "x");
  auto mode = [](const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
  };
  EXPECT_EQ(mode(existing), 0750u);  // left as it was
  // Folders made by the write get the default folder_mode, 0755.
  EXPECT_EQ(mode(existing + "/Companion"), 0755u);
  EXPECT_EQ(mode(existing + "/Companion/Inbox"), 0755u);
  EXPECT_EQ(mode(dir.path() + "/own"), 0700u);
}

TEST(AtomicFileTest, ErrorsNameThePath) {
  testing::TempDir dir;
  const std::string file = dir.Write("file", "x");
  auto status = WriteFileAtomic(file + "/below/target", "x");
  ASSERT_FALSE(status.ok());
  // MakeFolders meets a regular file on the way, so the error names that file with ENOTDIR's text,
  // not the target.
  EXPECT_EQ(status.error().Text(), "mkdir " + file + ": not a directory");
  auto read = ReadWholeFile(dir.path() + "/absent");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().Text(), "open " + dir.path() + "/absent: no such file or directory");
}

}  // namespace
}  // namespace kv
