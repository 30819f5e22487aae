/*
 * Checks which changes to the account tree make a listing stale, that a flavour without accounts
 * still notices the first one, and that each file's status is its own.
 */
#include "wow/character_listing.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::wow {
namespace {

class CharacterListingTest : public ::testing::Test {
 protected:
  // The flavour folder exists but has no WTF folder yet.
  CharacterListingTest() { dir_.Write("_classic_era_/Data/x", ""); }

  Flavor TheFlavor() { return Flavor{"_classic_era_", dir_.Join("_classic_era_"), "1.0"}; }
  std::string Character(const std::string& realm, const std::string& name) {
    return "_classic_era_/WTF/Account/ACC/" + realm + "/" + name;
  }
  void Touch(const std::string& relative) { dir_.Write(relative, "x"); }

  testing::TempDir dir_;
};

TEST_F(CharacterListingTest, NoticesWhatCouldAddOrRemoveACharacterFile) {
  // Three characters: one with the character file, one with a SavedVariables folder that lacks it,
  // and one without SavedVariables.
  Touch(Character("Whitemane", "Thrall") + "/SavedVariables/Wayloom.lua");
  Touch(Character("Whitemane", "Jaina") + "/SavedVariables/Other.lua");  // no file yet
  Touch(Character("Whitemane", "Rexxar") + "/config-cache.wtf");        // no SavedVariables yet

  struct Case {
    const char* name;
    std::function<void()> change;
    bool stale;
  };
  const Case cases[] = {
      {"nothing", [] {}, false},
      {"a known file written again", [&] { Touch(Character("Whitemane", "Thrall") + "/SavedVariables/Wayloom.lua"); }, false},
      {"other files of a listed character",
       [&] { Touch(Character("Whitemane", "Thrall") + "/SavedVariables/Other.lua"); }, false},
      {"first save of a character", [&] { Touch(Character("Whitemane", "Jaina") + "/SavedVariables/Wayloom.lua"); }, true},
      {"SavedVariables appears", [&] { Touch(Character("Whitemane", "Rexxar") + "/SavedVariables/x"); }, true},
      {"new character", [&] { Touch(Character("Whitemane", "Anduin") + "/x"); }, true},
      {"new realm", [&] { Touch(Character("Mankrik", "Garrosh") + "/x"); }, true},
      {"new account", [&] { Touch("_classic_era_/WTF/Account/OTHER/x"); }, true},
      {"character removed",
       [&] { std::filesystem::remove_all(dir_.Join(Character("Whitemane", "Thrall"))); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes pile up across the cases, so each case lists afresh and judges staleness against its
    // own change only.
    const CharacterListing listing = CharacterListing::Of(TheFlavor());
    EXPECT_EQ(listing.Files().size(), TheFlavor().CharacterFiles().size());
    // Folder times move in clock ticks of a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    c.change();
    EXPECT_EQ(listing.Stale(), c.stale);
  }
}

TEST_F(CharacterListingTest, AFlavourWithoutAccountsWatchesForThem) {
  const CharacterListing listing = CharacterListing::Of(TheFlavor());
  EXPECT_TRUE(listing.Files().empty());
  // WTF/Account is missing, so it is watched as absent, and its creation makes the listing stale.
  EXPECT_FALSE(listing.Stale());
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Touch(Character("Whitemane", "Thrall") + "/SavedVariables/Wayloom.lua");
  EXPECT_TRUE(listing.Stale());
  EXPECT_EQ(CharacterListing::Of(TheFlavor()).Files().size(), 1u);
}

TEST_F(CharacterListingTest, FileStatusIsTheFilesOwn) {
  Touch(Character("Whitemane", "Thrall") + "/SavedVariables/Wayloom.lua");
  Touch(Character("Mankrik", "Jaina") + "/SavedVariables/Korvel.lua");
  const CharacterListing listing = CharacterListing::Of(TheFlavor());
  ASSERT_EQ(listing.Files().size(), 2u);
  for (size_t i = 0; i < listing.Files().size(); ++i) {
    // The status read through the open realm folder must equal a stat by full path.
    ASSERT_TRUE(listing.FileStatus(i));
    EXPECT_EQ(listing.FileStatus(i), platform::StatFile(listing.Files()[i].path));
  }
  // Index 1 is expected to be the Whitemane file; its new ten-byte content shows that the status
  // is read afresh.
  dir_.Write(Character("Whitemane", "Thrall") + "/SavedVariables/Wayloom.lua", "longer now");
  EXPECT_EQ(listing.FileStatus(1)->size, 10);
  std::filesystem::remove_all(dir_.Join("_classic_era_/WTF/Account/ACC/Whitemane"));
  // Once the realm folder is removed, the lookup through the still-open realm folder finds
  // nothing.
  EXPECT_FALSE(listing.FileStatus(1));
}

}  // namespace
}  // namespace kv::wow
