/*
 * Windows tests of addon deployment and of finding the game. The deploy tests install a two-file
 * addon held in memory over Wayloom 1.0.0 below a long non-ASCII path, then check the swapped
 * folder, that no temporary folder or backup is left, and that Inspect reads the new version. One
 * of them keeps a file of the old addon open for 300 ms while installing. The registry tests set
 * the game's InstallPath for one scope and check the roots CandidateRoots and Detect return.
 */
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "base/atomic_file.h"
#include "base/folder_listing.h"
#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "support/temp_dir.h"
#include "wow/addon_deploy.h"
#include "wow/candidate_roots.h"
#include "wow/install.h"

namespace kv::wow {
namespace {

using namespace std::chrono_literals;

// The carried addon, held in memory.
class MapTree : public FileTree {
 public:
  explicit MapTree(std::map<std::string, std::string> files) : files_(std::move(files)) {}
  Result<std::string> ReadFile(std::string_view path) const override {
    const auto it = files_.find(std::string(path));
    // A path not in the map fails with a message naming it, so any step reading an unlisted file
    // stops with that text.
    if (it == files_.end()) return Error("no file " + std::string(path));
    return it->second;
  }
  std::vector<std::string> Files() const override {
    std::vector<std::string> names;
    // Names come out in map order, sorted by bytes: "Core.lua" before "Wayloom.toc".
    for (const auto& [name, data] : files_) names.push_back(name);
    return names;
  }

 private:
  std::map<std::string, std::string> files_;
};

// Version 2.0.0 over the installed 1.0.0, and Core.lua reads "-- new" instead of "-- old", so a
// test can tell which copy is in place.
const MapTree kCarried({{"Wayloom.toc", "## Interface: 11507\n## Version: 2.0.0\n"}, {"Core.lua", "-- new\n"}});

// A game folder whose path is non-ASCII and longer than 260 characters,
// with Wayloom 1.0.0 installed.
class AddonDeployWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = dir_.Deep("Spiele/Wörld of Warcraft");
    flavor_ = {"_classic_era_", root + "/_classic_era_", "1.0.0"};
    addon_ = flavor_.dir + "/Interface/AddOns/Wayloom";
    ASSERT_TRUE(WriteFileAtomic(addon_ + "/Wayloom.toc", "## Interface: 11507\n## Version: 1.0.0\n").ok());
    ASSERT_TRUE(WriteFileAtomic(addon_ + "/Core.lua", "-- old\n").ok());
  }
  // Opens a file of the installed addon the way a program that shares
  // nothing but reading would.
  WindowsHandle Hold(const std::string& path, DWORD share) {
    // Without FILE_SHARE_DELETE in `share`, the holder keeps the file from being deleted or
    // renamed, which holds up moving the addon folder aside.
    return WindowsHandle(::CreateFileW(SystemPath(path).value().c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  std::vector<std::string> AddOnsEntries() {
    std::vector<std::string> names;
    const auto entries = ListFolder(flavor_.dir + "/Interface/AddOns");
    for (const auto& entry : entries.value()) names.push_back(entry.name);
    return names;
  }

  testing::TempDir dir_;
  Flavor flavor_;
  std::string addon_;
};

TEST_F(AddonDeployWindowsTest, SwapsTheFolderBelowALongNonAsciiPath) {
  ASSERT_TRUE(InstallAddon(flavor_, &kCarried).ok());
  EXPECT_EQ(ReadWholeFile(addon_ + "/Core.lua").value_or(""), "-- new\n");
  EXPECT_EQ(AddOnsEntries(), std::vector<std::string>{"Wayloom"});  // no temporary folder or backup left
  const Inspection found = Inspect(flavor_.dir);
  ASSERT_TRUE(found.found);
  EXPECT_EQ(found.install.flavors.at(0).addonVersion, "2.0.0");
}

TEST_F(AddonDeployWindowsTest, WaitsOutABriefHoldOnAFileInside) {
  // Held through a pointer so the other thread can close the handle by resetting it.
  auto held = std::make_unique<WindowsHandle>(Hold(addon_ + "/Core.lua", FILE_SHARE_READ));
  ASSERT_TRUE(held->ok());
  std::thread release([&] {
    // The install passes only if it keeps retrying for longer than this hold.
    std::this_thread::sleep_for(300ms);
    held.reset();
  });
  const Status installed = InstallAddon(flavor_, &kCarried);
  release.join();
  ASSERT_TRUE(installed.ok()) << installed.error().Text();
  EXPECT_EQ(ReadWholeFile(addon_ + "/Core.lua").value_or(""), "-- new\n");
}

// Sets the game's InstallPath in the 32-bit view of the machine's registry,
// where the game's installer writes it, for the life of the object.
class RegisteredInstallPath {
 public:
  explicit RegisteredInstallPath(const std::wstring& value) {
    // A failure is only recorded; the constructor still goes on to set the value on `key_`.
    EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExW(key_, L"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  // Removes only the value; the key stays.
  ~RegisteredInstallPath() {
    ::RegDeleteValueW(key_, L"InstallPath");
    ::RegCloseKey(key_);
  }

 private:
  // The WOW6432Node path puts the value in the 32-bit view.
  static constexpr wchar_t kKey[] = L"SOFTWARE\\WOW6432Node\\Blizzard Entertainment\\World of Warcraft";
  HKEY key_ = nullptr;
};

TEST(CandidateRootsWindowsTest, TheRegistrysFolderComesFirst) {
  std::vector<std::string> roots;
  {
    // The registered path names a flavour folder with a trailing backslash; the expected root is
    // its parent with forward slashes, "D:/Игры/World of Warcraft".
    const RegisteredInstallPath registered(L"D:\\Игры\\World of Warcraft\\_classic_era_\\");
    roots = CandidateRoots();
  }
  ASSERT_FALSE(roots.empty());
  EXPECT_EQ(roots.front(), "D:/Игры/World of Warcraft");
  EXPECT_EQ(roots.at(1), "C:/Program Files (x86)/World of Warcraft");
}

// A game moved or removed since its installer wrote the registry: the
// search goes on to the usual folders and finds the game there.
TEST(CandidateRootsWindowsTest, ARegisteredFolderThatIsGoneIsPassedOver) {
  constexpr char kRoot[] = "C:/Games/World of Warcraft";
  // Writing Config.wtf creates the folders that make this path look like a game with one flavour.
  ASSERT_TRUE(WriteFileAtomic(std::string(kRoot) + "/_classic_era_/WTF/Config.wtf", "SET locale \"enUS\"\n").ok());
  std::vector<Install> installs;
  {
    const RegisteredInstallPath registered(L"C:\\Games\\Moved away\\World of Warcraft\\_classic_era_\\");
    installs = Detect();
  }
  (void)RemoveTree(kRoot);
  std::vector<std::string> roots;
  for (const auto& install : installs) roots.push_back(install.root);
  EXPECT_THAT(roots, ::testing::Contains(kRoot));
  EXPECT_THAT(roots, ::testing::Not(::testing::Contains(::testing::HasSubstr("Moved away"))));
}

}  // namespace
}  // namespace kv::wow
