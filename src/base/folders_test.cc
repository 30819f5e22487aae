#include "base/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace kv {
namespace {

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Fixes the umask for one test, so that modes are predictable.
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { old_umask_ = ::umask(022); }
  void TearDown() override { ::umask(old_umask_); }

  testing::TempDir dir_;
  mode_t old_umask_ = 0;
};

TEST_F(FoldersTest, MakesEveryMissingFolderWithTheMode) {
  for (unsigned mode : {0700u, 0755u}) {
    const std::string top = dir_.path() + "/" + std::to_string(mode);
    ASSERT_TRUE(MakeFolders(top + "/a/b/", mode).ok());
    EXPECT_EQ(ModeOf(top), mode);
    EXPECT_EQ(ModeOf(top + "/a"), mode);
    EXPECT_EQ(ModeOf(top + "/a/b"), mode);
    // Again: nothing to do.
    EXPECT_TRUE(MakeFolders(top + "/a/b", mode).ok());
  }
  // The umask still takes its share, as with mkdir.
  EXPECT_TRUE(MakeFolders(dir_.path() + "/open", 0777).ok());
  EXPECT_EQ(ModeOf(dir_.path() + "/open"), 0755u);
}

TEST_F(FoldersTest, ExistingFoldersKeepTheirMode) {
  // A shared folder in the style of /tmp: sticky and open to everyone.
  const std::string shared = dir_.path() + "/shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_TRUE(MakeFolders(shared, 0700).ok());
  ASSERT_TRUE(MakeFolders(shared + "/mine", 0700).ok());
  EXPECT_EQ(ModeOf(shared), 01777u);
  EXPECT_EQ(ModeOf(shared + "/mine"), 0700u);
}

TEST_F(FoldersTest, AFileInTheWayFails) {
  const std::string file = dir_.Write("file", "x");
  auto here = MakeFolders(file, 0700);
  ASSERT_FALSE(here.ok());
  EXPECT_EQ(here.error().Text(), "mkdir " + file + ": not a directory");
  auto below = MakeFolders(file + "/sub", 0700);
  ASSERT_FALSE(below.ok());
  EXPECT_EQ(below.error().Text(), "mkdir " + file + ": not a directory");
}

}  // namespace
}  // namespace kv
