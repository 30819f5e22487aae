/*
 * Builds a temporary tree holding a program in a plain folder, one below a CMake build folder and
 * one named in a fake dpkg list. Checks the kind InstallKindOf gives each one, and the JSON names
 * of all three kinds.
 */
#include "platform/install_kind.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::platform {
namespace {

TEST(InstallKindTest, HowEachCopyIsUpdated) {
  testing::TempDir dir;
  const std::string own = dir.Write("games/companion/korvel-companion", "program");
  const std::string built = dir.Write("src/build/release/src/main/korvel-companion", "program");
  // The cache file sits a few folders above the program's own folder, so the upward search has to
  // climb to find it.
  dir.Write("src/build/release/CMakeCache.txt", "");
  const std::string listed = dir.Write("system/bin/korvel-companion", "program");
  const InstallKindSources sources{.dpkg_info = dir.Join("dpkg"), .package = "korvel-companion"};
  // The list also holds folder lines; only the line equal to the program's path counts.
  dir.Write("dpkg/korvel-companion.list", "/.\n/usr\n" + listed + "\n");
  // This path is listed, but under another package, so the other copy must still come out as its
  // own folder.
  dir.Write("dpkg/other.list", own + "\n");

  struct Case {
    std::string name, path;
    InstallKind want;
  };
  const Case cases[] = {
      {"player's folder", own, InstallKind::kOwnFolder},
      {"build folder", built, InstallKind::kBuildFolder},
      {"listed by its package", listed, InstallKind::kPackage},
      {"unknown path", "", InstallKind::kPackage},
  };
  for (const auto& c : cases) EXPECT_EQ(InstallKindOf(c.path, sources), c.want) << c.name;
  EXPECT_STREQ(InstallKindName(InstallKind::kOwnFolder), "folder");
  EXPECT_STREQ(InstallKindName(InstallKind::kPackage), "package");
  EXPECT_STREQ(InstallKindName(InstallKind::kBuildFolder), "build");
}

}  // namespace
}  // namespace kv::platform
