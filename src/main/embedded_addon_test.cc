// The carried addon compiled into the program is the folder the build was
// configured with (KV_ADDON_DIR, by default the repository's addon/Wayloom),
// byte for byte; a build without that folder carries none,
// which start-up turns into "no addon" (the program still runs).
#include <gtest/gtest.h>

#include "base/file_tree.h"

namespace kv {
// The compiled-in addon tree (generated at build time).
const EmbeddedFile* EmbeddedFiles_addon();

namespace {

TEST(EmbeddedAddonTest, IsTheRepositoryTree) {
  const auto source = FolderTree(KV_ADDON_TREE);
  const auto carried = EmbeddedTree(EmbeddedFiles_addon())->Sub("addon/Wayloom");
  if (!source->HasFile("Wayloom.toc")) {
    EXPECT_TRUE(carried == nullptr || !carried->HasFile("Wayloom.toc"));
    return;
  }
  ASSERT_NE(carried, nullptr);
  EXPECT_EQ(carried->Files(), source->Files());
  for (const auto& path : source->Files()) {
    EXPECT_EQ(*carried->ReadFile(path), *source->ReadFile(path)) << path;
  }
}

}  // namespace
}  // namespace kv
