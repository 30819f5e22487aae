/*
 * Round-trips text through Widen and Narrow, checks the long-form paths SystemPath builds and
 * ProgramPath undoes, and pins the error wording for the codes shared with Linux.
 */
#include "base/wide_text.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(WideTextTest, RoundTripsUtf8AndRefusesBrokenBytes) {
  for (const std::string text : {"", "Korvel Companion", "Grüße ключ 🔑", "日本語のフォルダ"}) {
    auto wide = Widen(text);
    ASSERT_TRUE(wide.ok()) << text;
    EXPECT_EQ(Narrow(*wide), text);
  }
  EXPECT_EQ(*Widen("\xF0\x9F\x94\x91"), std::wstring(L"\xD83D\xDD11"));  // a surrogate pair
  EXPECT_FALSE(Widen("caf\xE9").ok());                                   // Latin-1, not UTF-8
  EXPECT_FALSE(Widen("\xC3").ok());                                      // cut short
}

TEST(WideTextTest, SystemPathsAreAbsoluteLongFormWithBackslashes) {
  const struct {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"C:/Games/World of Warcraft", L"\\\\?\\C:\\Games\\World of Warcraft"},
      {"C:\\Games\\.\\x\\..\\World of Warcraft\\", L"\\\\?\\C:\\Games\\World of Warcraft\\"},
      {"D:/Spiele/Wörld", L"\\\\?\\D:\\Spiele\\W\x00F6rld"},
      {"//server/share/wow", L"\\\\?\\UNC\\server\\share\\wow"},
      {"\\\\?\\C:\\already\\long", L"\\\\?\\C:\\already\\long"},
  };
  for (const auto& c : cases) {
    auto got = SystemPath(c.in);
    ASSERT_TRUE(got.ok()) << c.in << ": " << got.error().Text();
    EXPECT_EQ(*got, c.out) << c.in;
    // ProgramPath must give back the expected long form minus its prefix, with two backslashes put
    // back for UNC paths.
    EXPECT_EQ(ProgramPath(*got), Narrow(c.out.substr(c.out.starts_with(L"\\\\?\\UNC\\") ? 8 : 4)).insert(
                                     0, c.out.starts_with(L"\\\\?\\UNC\\") ? "\\\\" : ""))
        << c.in;
  }
  // A relative path is taken from the current folder.
  auto relative = SystemPath("saved.lua");
  ASSERT_TRUE(relative.ok());
  // The current folder isn't known here, so only the prefix and the last element are checked.
  EXPECT_TRUE(relative->starts_with(L"\\\\?\\")) << Narrow(*relative);
  EXPECT_TRUE(relative->ends_with(L"\\saved.lua")) << Narrow(*relative);

  EXPECT_FALSE(SystemPath("").ok());
  // The conversion error carries the path as given, Latin-1 byte included, after "path".
  EXPECT_EQ(SystemPath("C:/caf\xE9").error().Text(), "path C:/caf\xE9: text is not valid UTF-8");
}

TEST(WideTextTest, ErrorsReadLikeTheLinuxOnes) {
  // Codes 2 and 3 are both expected to read as a missing file, and code 5 as permission denied.
  EXPECT_EQ(WindowsPathError("open", "C:/x", 2).Text(), "open C:/x: no such file or directory");
  EXPECT_EQ(WindowsPathError("open", "C:/x", 3).Text(), "open C:/x: no such file or directory");
  EXPECT_EQ(WindowsPathError("open", "C:/x", 5).Text(), "open C:/x: permission denied");
  // A code outside the table falls through to the system's message or the numbered fallback;
  // either is non-empty.
  EXPECT_FALSE(WindowsErrorText(1234567).empty());
}

}  // namespace
}  // namespace kv
