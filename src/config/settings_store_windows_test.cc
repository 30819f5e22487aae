#include <windows.h>

#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "base/wide_text.h"
#include "config/settings_store.h"
#include "support/temp_dir.h"

namespace kv::config {
namespace {

TEST(SettingsStoreWindowsTest, LivesUnderRoamingAppDataAndSealsForThisUser) {
  testing::TempDir dir;
  // A profile whose name is not ASCII, deep enough to pass 260 characters.
  std::string roaming = dir.path() + "/Users/Jörmungandr Ström";
  while (roaming.size() < 250) roaming += "/AppData and more";
  roaming += "/Roaming";
  ::SetEnvironmentVariableW(L"APPDATA", Widen(roaming)->c_str());

  auto folder = Store::Dir();
  ASSERT_TRUE(folder.ok()) << folder.error().Text();
  EXPECT_EQ(*folder, roaming + "/Korvel Companion");
  auto store = Store::Load(*folder);
  ASSERT_TRUE(store.ok()) << store.error().Text();
  ASSERT_TRUE((*store)->SetAPIKey("sk-ant-ключ").ok());

  const std::string saved = *ReadWholeFile((*store)->SettingsPath());
  EXPECT_NE(saved.find("\"dpapi:"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("sk-ant-"), std::string::npos);

  auto again = Store::Load(*folder);
  ASSERT_TRUE(again.ok()) << again.error().Text();
  EXPECT_EQ(*(*again)->APIKey(), "sk-ant-ключ");
  EXPECT_EQ((*again)->Token(), (*store)->Token());
  ::SetEnvironmentVariableW(L"APPDATA", nullptr);
}

}  // namespace
}  // namespace kv::config
