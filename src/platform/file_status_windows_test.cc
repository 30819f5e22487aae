/*
 * Tests Windows file status with non-ASCII paths. StatFile should give the size and a recent time
 * for a new file, and nothing for a missing one. A Folder should, after its directory is renamed,
 * still find files there under the new name, keep working after being moved, and refuse files and
 * missing paths.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/wide_text.h"
#include "platform/file_status.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

TEST(FileStatusWindowsTest, SizeAndTimeOfNonAsciiFiles) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/Трелл/WTF/Wayloom.lua";
  ASSERT_TRUE(WriteFileAtomic(path, "WayloomDB = {}\n").ok());
  auto status = StatFile(path);
  ASSERT_TRUE(status.has_value());
  // The text written is 15 bytes, newline included.
  EXPECT_EQ(status->size, 15);
  const auto age = std::chrono::system_clock::now() - status->modTime;
  // abs allows for a small clock difference either way, while a wrong epoch conversion would miss
  // by far more than five minutes.
  EXPECT_LT(std::chrono::abs(age), std::chrono::minutes(5));
  EXPECT_FALSE(StatFile(dir.path() + "/missing.lua").has_value());
}

TEST(FileStatusWindowsTest, AFolderKeepsNamingWhatItOpenedAfterAMove) {
  testing::TempDir dir;
  ASSERT_TRUE(WriteFileAtomic(dir.path() + "/Realm/Thrall.lua", "12345").ok());
  auto folder = Folder::Open(dir.path() + "/Realm");
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(folder->Stat("Thrall.lua")->size, 5);
  // The rename succeeds while the Folder's handle is open because that handle shares delete
  // access.
  ASSERT_TRUE(::MoveFileW(SystemPath(dir.path() + "/Realm")->c_str(), SystemPath(dir.path() + "/Рейлм")->c_str()));
  ASSERT_TRUE(WriteFileAtomic(dir.path() + "/Рейлм/Thrall.lua", "1234567").ok());
  // Seven bytes shows the lookup reached the file written under the new name.
  EXPECT_EQ(folder->Stat("Thrall.lua")->size, 7);
  EXPECT_FALSE(folder->Stat("Jaina.lua").has_value());
  Folder moved = std::move(*folder);
  EXPECT_EQ(moved.Stat("Thrall.lua")->size, 7);
  EXPECT_FALSE(Folder::Open(dir.path() + "/Рейлм/Thrall.lua").has_value());  // a file, not a folder
  EXPECT_FALSE(Folder::Open(dir.path() + "/missing").has_value());
}

}  // namespace
}  // namespace kv::platform
