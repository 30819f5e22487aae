/*
 * Tests ReadRegistryString against a throwaway key under the current user. The key's last part is
 * Cyrillic, so the name and the values are converted in both directions. The fixture deletes the
 * whole key before and after each test.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace kv::platform {
namespace {

// The path must match the UTF-8 text the test passes to ReadRegistryString below.
constexpr wchar_t kTestKey[] = L"Software\\Korvel Companion Tests\\Ключ";

// A key of this user's that the test fills and removes again.
class RegistryWindowsTest : public ::testing::Test {
 protected:
  // Deleting first clears any key left by an earlier run that stopped before TearDown. If the key
  // cannot be created, the ASSERT ends the test.
  void SetUp() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kTestKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
  }
  void TearDown() override {
    ::RegCloseKey(key_);
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey);
  }
  // The byte count includes the terminating NUL, so L"" stores exactly one wide NUL character.
  void SetString(const wchar_t* name, const std::wstring& value, DWORD type = REG_SZ) {
    ::RegSetValueExW(key_, name, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  HKEY key_ = nullptr;
};

// Each value type covers one rule: a REG_DWORD is not a string, and an empty string counts as
// missing.
TEST_F(RegistryWindowsTest, ReadsStringsAndSkipsWhatIsNotOne) {
  SetString(L"InstallPath", L"D:\\Игры\\World of Warcraft\\_classic_era_\\");
  SetString(L"Expandable", L"%SystemRoot%\\x", REG_EXPAND_SZ);
  SetString(L"Empty", L"");
  const DWORD number = 7;
  ::RegSetValueExW(key_, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  // A value of 5000 wide characters must come back whole, as 5000 UTF-8 bytes, since each 'w'
  // takes one byte.
  std::wstring long_value(5000, L'w');
  SetString(L"Long", long_value);

  const std::string key = "Software\\Korvel Companion Tests\\Ключ";
  const struct {
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {"InstallPath", "D:\\Игры\\World of Warcraft\\_classic_era_\\"},
      {"Empty", std::nullopt},
      {"Number", std::nullopt},
      {"Missing", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadRegistryString(RegistryHive::kCurrentUser, key, c.name), c.want) << c.name;
  EXPECT_EQ(ReadRegistryString(RegistryHive::kCurrentUser, key, "Long").value_or("").size(), 5000u);
  auto expanded = ReadRegistryString(RegistryHive::kCurrentUser, key, "Expandable");
  ASSERT_TRUE(expanded.has_value());
  // The expanded path differs from machine to machine, so the test only checks that no '%' is
  // left.
  EXPECT_EQ(expanded->find('%'), std::string::npos) << *expanded;
  // A missing subkey gives nothing. So does the same path under HKEY_LOCAL_MACHINE, where this
  // test writes nothing.
  EXPECT_EQ(ReadRegistryString(RegistryHive::kCurrentUser, key + "\\Missing", "InstallPath"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(RegistryHive::kLocalMachine, key, "InstallPath"), std::nullopt);
}

}  // namespace
}  // namespace kv::platform
