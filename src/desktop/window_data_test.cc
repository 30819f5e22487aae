/*
 * Checks ChooseWindowData in a fresh settings folder, where it makes an owner-only window folder
 * and leaves no trial file, and where a file already holds that name, where it keeps nothing and
 * says why.
 */
#include "desktop/window_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kv::desktop {
namespace {

TEST(WindowDataTest, KeepsDataInAnOwnerOnlyFolderInsideTheSettings) {
  testing::TempDir dir;
  const WindowData data = ChooseWindowData(dir.path());
  EXPECT_EQ(data.folder, dir.path() + "/window");
  EXPECT_EQ(data.why_nothing_kept, "");
  struct stat info {};
  ASSERT_EQ(::stat(data.folder.c_str(), &info), 0);
  // permissions(owner_all) replaces the whole mode, so the group and other bits end up cleared.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The trial file is gone.
  EXPECT_TRUE(std::filesystem::is_empty(data.folder));
}

TEST(WindowDataTest, KeepsNothingAndSaysWhyWhenTheFolderCannotBeMade) {
  testing::TempDir dir;
  // A file where the folder belongs stops root as well as anyone.
  dir.Write("window", "in the way");
  const WindowData data = ChooseWindowData(dir.path());
  EXPECT_EQ(data.folder, "");
  // rfind from position 0 matches only at the start, so this checks the prefix; the system's error
  // text after it varies.
  EXPECT_EQ(data.why_nothing_kept.rfind("The window keeps no cookies, cache or storage this time: can't write to " +
                                            dir.path() + "/window: ",
                                        0),
            0u)
      << data.why_nothing_kept;
}

}  // namespace
}  // namespace kv::desktop
