/*
 * Builds a deep tree under a non-ASCII folder with a read-only file. It then checks that
 * ListFolder reports both entries with their kinds, and that RemoveTree deletes everything and
 * succeeds again once nothing is left.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "base/atomic_file.h"
#include "base/folder_listing.h"
#include "base/wide_text.h"
#include "support/temp_dir.h"

namespace kv {
namespace {

TEST(FolderListingWindowsTest, ListsAndRemovesALongNonAsciiTreeWithReadOnlyFiles) {
  testing::TempDir dir;
  const std::string deep = dir.Deep("Ñandú");
  ASSERT_TRUE(WriteFileAtomic(deep + "/Wörter.lua", "x").ok());
  ASSERT_TRUE(WriteFileAtomic(deep + "/Unterordner/a.lua", "y").ok());
  const std::wstring read_only = SystemPath(deep + "/Wörter.lua").value();
  // The read-only flag makes DeleteEntry clear it before the file can be deleted.
  ASSERT_TRUE(::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));

  const auto entries = ListFolder(deep);
  ASSERT_TRUE(entries.ok()) << entries.error().Text();
  std::vector<std::pair<std::string, FolderEntry::Kind>> got;
  for (const auto& entry : *entries) got.emplace_back(entry.name, entry.kind);
  // ListFolder keeps the system's order, so the pairs are sorted before comparing.
  std::sort(got.begin(), got.end());
  const std::vector<std::pair<std::string, FolderEntry::Kind>> want = {
      {"Unterordner", FolderEntry::Kind::kFolder}, {"Wörter.lua", FolderEntry::Kind::kFile}};
  EXPECT_EQ(got, want);
  EXPECT_FALSE(ListFolder(deep + "/missing").ok());

  EXPECT_TRUE(RemoveTree(dir.path() + "/Ñandú").ok());
  EXPECT_TRUE(RemoveTree(dir.path() + "/Ñandú").ok());  // nothing there: nothing to do
  EXPECT_EQ(::GetFileAttributesW(SystemPath(dir.path() + "/Ñandú").value().c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace kv
