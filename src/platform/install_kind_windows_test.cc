#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/folders.h"
#include "platform/install_kind.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

TEST(InstallKindWindowsTest, BuildFolderOwnFolderOrUnknown) {
  testing::TempDir dir;
  // A long non-ASCII build folder: the cache file is found all the same.
  const std::string build = dir.path() + "\\" + std::string(120, 'b') + "\\Bäder\\" + std::string(120, 'c');
  ASSERT_TRUE(MakeFolders(build, 0700).ok());
  ASSERT_TRUE(WriteFileAtomic(build + "\\CMakeCache.txt", "").ok());
  EXPECT_EQ(InstallKindOf(build + "\\src\\main\\korvel-companion.exe"), InstallKind::kBuildFolder);
  EXPECT_EQ(InstallKindOf(dir.path() + "\\Wayloom Companion\\korvel-companion.exe"), InstallKind::kOwnFolder);
  EXPECT_EQ(InstallKindOf(""), InstallKind::kPackage);
}

}  // namespace
}  // namespace kv::platform
