/*
 * Table-driven checks of the lexical path helpers. Each row pairs one input with the results
 * CleanPath, DirName and BaseName must give for it, and a second test covers JoinPath and the
 * ASCII-only case folding.
 */
#include "wow/file_path.h"

#include <gtest/gtest.h>

namespace kv::wow {
namespace {

TEST(FilePathTest, CleanDirBase) {
  struct Case {
    std::string_view path, clean, dir, base;
  };
  const Case cases[] = {
      {"", ".", ".", "."},
      {"/", "/", "/", "/"},
      {"a", "a", ".", "a"},
      {"a/b", "a/b", "a", "b"},
      {"/a", "/a", "/", "a"},
      {"/a/b/", "/a/b", "/a/b", "b"},
      {"//a//b", "/a/b", "/a", "b"},
      {"/a/./b/../c", "/a/c", "/a", "c"},
      {"/..", "/", "/", ".."},
      {"a/../..", "..", ".", ".."},
      {"../x/./", "../x", "../x", "."},  // the last element is taken as written
      {"/games/World of Warcraft/_retail_", "/games/World of Warcraft/_retail_",
       "/games/World of Warcraft", "_retail_"},
  };
  for (const auto& c : cases) {
    // Streaming the input after each check names the failing row, since every row runs through
    // this one loop.
    EXPECT_EQ(CleanPath(c.path), c.clean) << c.path;
    EXPECT_EQ(DirName(c.path), c.dir) << c.path;
    EXPECT_EQ(BaseName(c.path), c.base) << c.path;
  }
}

TEST(FilePathTest, JoinAndFold) {
  EXPECT_EQ(JoinPath("/", "x"), "/x");
  EXPECT_EQ(JoinPath("/a/", "/b/"), "/a/b");
  EXPECT_EQ(JoinPath("", "b"), "b");
  EXPECT_EQ(JoinPath("/a", ""), "/a");
  EXPECT_EQ(JoinPath("/a/b", "../c"), "/a/c");
  // The two bytes at the end are outside ASCII, so they must come back unchanged while the ASCII
  // letters before them are lowered.
  EXPECT_EQ(LowerAscii("C:/Program Files (X86)/\xC3\x84"), "c:/program files (x86)/\xC3\x84");
  EXPECT_TRUE(EqualFoldAscii("Program Files", "PROGRAM files"));
  EXPECT_FALSE(EqualFoldAscii("Program Files", "Program_Files"));
  EXPECT_FALSE(EqualFoldAscii("abc", "abcd"));
}

}  // namespace
}  // namespace kv::wow
