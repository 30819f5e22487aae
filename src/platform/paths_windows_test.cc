/*
 * Windows folder tests: environment values that are absolute paths win, relative ones give way to
 * the shell's known folders, and SelfPath returns a drive path to this test binary.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "base/wide_text.h"
#include "platform/paths.h"

namespace kv::platform {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // The buffer of 32768 wide characters holds any environment value Windows allows; a null value
  // deletes the variable.
  ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t old[32768];
    const DWORD n = ::GetEnvironmentVariableW(name, old, 32768);
    if (n > 0) old_ = std::wstring(old, n);
    had_ = n > 0;
    ::SetEnvironmentVariableW(name, value);
  }
  // Puts back the old value, or deletes the variable when there was none.
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::wstring old_;
  bool had_ = false;
};

TEST(PathsWindowsTest, SettingsLiveInRoamingAppData) {
  {
    // Non-ASCII text checks that the wide value comes back as the same narrow text.
    ScopedVariable appdata(L"APPDATA", L"D:\\Профиль\\AppData\\Roaming");
    EXPECT_EQ(*UserConfigDir(), "D:\\Профиль\\AppData\\Roaming");
  }
  {
    // A relative APPDATA is ignored, so the known folder is used; either profile layout's folder
    // name is accepted.
    ScopedVariable appdata(L"APPDATA", L"relative\\ignored");
    // LOCALAPPDATA is removed so UserDataDir also comes from its known folder, which must differ
    // from the roaming one.
    ScopedVariable local(L"LOCALAPPDATA", nullptr);
    auto config = UserConfigDir();
    ASSERT_TRUE(config.ok()) << config.error().Text();
    EXPECT_TRUE(config->ends_with("\\AppData\\Roaming") || config->ends_with("\\Application Data")) << *config;
    auto data = UserDataDir();
    ASSERT_TRUE(data.ok()) << data.error().Text();
    EXPECT_NE(*data, *config);
  }
  auto home = HomeDir();
  ASSERT_TRUE(home.ok());
  // The home folder starts with a drive letter and colon.
  EXPECT_EQ((*home)[1], ':');
}

TEST(PathsWindowsTest, SelfPathIsThisTestProgram) {
  const std::string self = SelfPath();
  ASSERT_GE(self.size(), 3u);
  // A drive path such as "C:\...".
  EXPECT_EQ(self.substr(1, 2), ":\\");
  EXPECT_TRUE(self.ends_with("platform_windows_test.exe")) << self;
}

}  // namespace
}  // namespace kv::platform
