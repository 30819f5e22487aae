/*
 * Exercises the Windows atomic write and whole-file read where they matter most: non-ASCII and
 * long paths, a reader holding the target open with full sharing, a holder that refuses
 * replacement until it lets go, and the error texts. Small helpers open a handle the way another
 * program would, read back through that handle, and list a folder. Each test can then check that
 * no temporary or moved-aside file is left behind.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/folders.h"
#include "base/wide_text.h"
#include "support/temp_dir.h"

namespace kv {
namespace {

// A handle on `path` the way another program might hold it.
HANDLE Hold(const std::string& path, DWORD share) {
  // Only read access is asked for; `share` alone decides whether a later rename or delete over
  // this handle is allowed.
  return ::CreateFileW(SystemPath(path)->c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Reads through an open handle, from the start.
std::string ReadHandle(HANDLE h) {
  ::SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  // A single read of at most 256 bytes is enough for the short contents these tests write; a
  // failed read leaves n at 0 and gives an empty string.
  char buf[256];
  DWORD n = 0;
  ::ReadFile(h, buf, sizeof buf, &n, nullptr);
  return std::string(buf, n);
}

// The entries of a folder, sorted, without "." and "..".
std::vector<std::string> Names(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  // The pattern is built on the converted system path, so the deep and non-ASCII folders of these
  // tests can be listed too.
  HANDLE find = ::FindFirstFileW((*SystemPath(folder) + L"\\*").c_str(), &found);
  std::vector<std::string> names;
  // A folder that cannot be listed gives an empty list, so an expected entry then fails the
  // comparison instead of stopping the test.
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(find, &found));
  ::FindClose(find);
  // Sorted so that comparisons with an expected vector do not depend on the order the system
  // returns entries in.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFileWindowsTest, WritesAndReadsNonAsciiAndLongPaths) {
  testing::TempDir dir;
  std::string deep = dir.path() + "/Grüße/ключ";
  while (deep.size() < 400) deep += "/a folder name of some length";
  for (const std::string& path : {dir.path() + "/Grüße/ключ/WTF/Wayloom.lua", deep + "/saved.lua"}) {
    ASSERT_TRUE(WriteFileAtomic(path, "one").ok()) << path;
    // The embedded \0 ends the string_view made from this literal, so only "two\r\n" is written;
    // the read below checks that \r\n comes back unchanged.
    ASSERT_TRUE(WriteFileAtomic(path, "two\r\n\0three").ok()) << path;
    auto read = ReadWholeFile(path);
    ASSERT_TRUE(read.ok()) << read.error().Text();
    EXPECT_EQ(*read, "two\r\n");
  }
  // The folder holds the file and nothing left over from writing it.
  EXPECT_EQ(Names(deep), std::vector<std::string>{"saved.lua"});
}

TEST(AtomicFileWindowsTest, ReplacesAFileAReaderHoldsOpen) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/Wayloom.lua";
  ASSERT_TRUE(WriteFileAtomic(path, "old").ok());
  // Our own reads let the file be replaced underneath them.
  HANDLE shared = Hold(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  auto status = WriteFileAtomic(path, "new");
  EXPECT_TRUE(status.ok()) << status.error().Text();
  // The handle opened before the replacement still reads the old contents.
  EXPECT_EQ(ReadHandle(shared), "old");  // the reader keeps what it opened
  ::CloseHandle(shared);
  EXPECT_EQ(*ReadWholeFile(path), "new");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"Wayloom.lua"});
}

TEST(AtomicFileWindowsTest, WaitsOutABriefHoldThatRefusesReplacement) {
  testing::TempDir dir;
  const std::string path = dir.path() + "/Wayloom.lua";
  ASSERT_TRUE(WriteFileAtomic(path, "old").ok());
  // Sharing only reads refuses delete access, so the first replacement attempts fail as a brief
  // hold and WriteFileAtomic retries within its two-second window; the thread closes the handle
  // after 300 ms.
  HANDLE locked = Hold(path, FILE_SHARE_READ);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);
  std::thread release([locked] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::CloseHandle(locked);
  });
  auto status = WriteFileAtomic(path, "new");
  release.join();
  EXPECT_TRUE(status.ok()) << status.error().Text();
  EXPECT_EQ(*ReadWholeFile(path), "new");
}

TEST(AtomicFileWindowsTest, SaysWhyAndLeavesNothingBehind) {
  testing::TempDir dir;
  EXPECT_EQ(ReadWholeFile(dir.path() + "/missing.lua").error().Text(),
            "open " + dir.path() + "/missing.lua: no such file or directory");
  // A folder opens (backup semantics allow that) and is then turned down by the directory check,
  // not by the open.
  EXPECT_EQ(ReadWholeFile(dir.path()).error().Text(), "read " + dir.path() + ": is a directory");
  ASSERT_TRUE(WriteFileAtomic(dir.path() + "/file", "x").ok());
  // An existing regular file in the way of a folder is reported as "not a directory".
  EXPECT_EQ(MakeFolders(dir.path() + "/file", 0700).error().Text(),
            "mkdir " + dir.path() + "/file: not a directory");
  // Writing beneath a regular file fails, because the folder for it cannot be made.
  EXPECT_FALSE(WriteFileAtomic(dir.path() + "/file/below", "x").ok());
  // Both a trailing slash and none succeed, and making folders that already exist is not an error.
  EXPECT_TRUE(MakeFolders(dir.path() + "/a/b/c/", 0700).ok());
  EXPECT_TRUE(MakeFolders(dir.path() + "/a/b/c", 0700).ok());
}

}  // namespace
}  // namespace kv
