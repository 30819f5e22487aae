/*
 * Checks QuoteArgument's exact output for plain, empty, blank-holding, quote-holding and
 * trailing-backslash arguments, then checks that CommandLineToArgvW splits the joined line back
 * into the same list.
 */
#include "platform/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

namespace kv::platform {
namespace {

// How a started program's C runtime splits the line again.
std::vector<std::wstring> Split(const std::wstring& line) {
  int count = 0;
  // CommandLineToArgvW returns the whole array in one allocation, which the LocalFree below
  // releases.
  wchar_t** parts = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> out(parts, parts + count);
  ::LocalFree(parts);
  return out;
}

TEST(CommandLineTest, QuotesOnlyWhatNeedsItAndSplitsBackTheSame) {
  const struct {
    std::wstring argument;
    std::wstring quoted;
  } cases[] = {
      {L"url.dll,FileProtocolHandler", L"url.dll,FileProtocolHandler"},
      {L"http://127.0.0.1:47317/?t=abc", L"http://127.0.0.1:47317/?t=abc"},
      {L"", L"\"\""},
      {L"C:\\Users\\Jaina Proudmoore\\AppData", L"\"C:\\Users\\Jaina Proudmoore\\AppData\""},
      {L"C:\\folder with blank\\", L"\"C:\\folder with blank\\\\\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"C:\\no\\blanks\\", L"C:\\no\\blanks\\"},
      {L"Grüße ключ", L"\"Grüße ключ\""},
  };
  // A program name goes first because CommandLineToArgvW splits the first part by different rules
  // than the rest.
  std::vector<std::wstring> all = {L"korvel-companion.exe"};
  for (const auto& c : cases) {
    EXPECT_EQ(QuoteArgument(c.argument), c.quoted);
    all.push_back(c.argument);
  }
  // The round trip catches quoting that looks right as text but splits wrong.
  EXPECT_EQ(Split(JoinCommandLine(all)), all);
}

}  // namespace
}  // namespace kv::platform
