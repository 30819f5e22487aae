/*
 * Checks that the compiled-in tree reads whole files only and that Sub views a folder's files by
 * relative path. It also checks that a disk tree refuses every path that could leave its root or
 * that names a folder.
 */
#include "base/file_tree.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv {
namespace {

const EmbeddedFile* TestTable() {
  static const char a[] = "alpha";
  static const char b[] = "<html>";
  // Ends five and six bytes past the start leave out each literal's closing NUL; the null entry
  // ends the table.
  static const EmbeddedFile table[] = {
      {"addon/Wayloom/Wayloom.toc", a, a + 5},
      {"static/index.html", b, b + 6},
      {nullptr, nullptr, nullptr},
  };
  return table;
}

TEST(FileTreeTest, EmbeddedTreeAndSubTree) {
  auto tree = EmbeddedTree(TestTable());
  EXPECT_EQ(*tree->ReadFile("static/index.html"), "<html>");
  EXPECT_FALSE(tree->ReadFile("static").ok());
  EXPECT_FALSE(tree->ReadFile("nope").ok());
  auto addon = tree->Sub("addon/Wayloom");
  ASSERT_NE(addon, nullptr);
  EXPECT_TRUE(addon->HasFile("Wayloom.toc"));
  EXPECT_EQ(addon->Files(), std::vector<std::string>{"Wayloom.toc"});
  EXPECT_EQ(tree->Sub("addon/Missing"), nullptr);
  // A prefix that is not a whole folder name is not a sub-tree.
  EXPECT_EQ(tree->Sub("stat"), nullptr);
}

TEST(FileTreeTest, FolderTreeStaysInsideItsRoot) {
  testing::TempDir dir;
  dir.Write("root/a/b.txt", "inside");
  dir.Write("secret.txt", "outside");
  auto tree = FolderTree(dir.Join("root"));
  EXPECT_EQ(*tree->ReadFile("a/b.txt"), "inside");
  EXPECT_EQ(tree->Files(), std::vector<std::string>{"a/b.txt"});
  // Parent segments, an absolute path, and empty or "." segments are all refused by
  // IsCleanTreePath before the disk is touched.
  for (const char* escape : {"../secret.txt", "a/../../secret.txt", "/etc/passwd", "a//b.txt", "a/./b.txt"}) {
    EXPECT_FALSE(tree->ReadFile(escape).ok()) << escape;
  }
  EXPECT_FALSE(tree->ReadFile("a").ok());  // a folder is not a file
}

}  // namespace
}  // namespace kv
