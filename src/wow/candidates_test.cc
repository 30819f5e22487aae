/*
 * Checks the Linux search against a fake home folder in a temporary directory: how prefixes are
 * found and ordered, how drives come from dosdevices, how folder names match without regard to
 * case, and how detection works across prefixes. Links, duplicates, dangling entries and
 * unreadable folders are placed on purpose, to show that each is skipped or reported once.
 */
#include "wow/candidates.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "wow/install.h"

namespace kv::wow {
namespace {

namespace fs = std::filesystem;

// A home folder with Wine prefixes of every kind the program looks in.
class CandidatesTest : public ::testing::Test {
 protected:
  // Every path lives below a home folder in the temporary directory; H gives the absolute spelling
  // that the searched code returns.
  std::string Home() const { return dir_.path() + "/home"; }
  std::string H(const std::string& relative) const { return Home() + "/" + relative; }
  void Mkdir(const std::string& relative) { fs::create_directories(H(relative)); }
  // A link target may be relative, resolved from the link's own folder, or absolute; the link's
  // parent is created first so that symlink() can succeed.
  void Link(const std::string& target, const std::string& relative) {
    fs::create_directories(fs::path(H(relative)).parent_path());
    ASSERT_EQ(symlink(target.c_str(), H(relative).c_str()), 0) << relative;
  }
  // A flavour folder below `relative`, with or without the addon.
  void Game(const std::string& relative, bool addon) {
    // Writing a file creates every folder above it, so this makes the flavour folder and its WTF
    // folder in one step.
    dir_.Write("home/" + relative + "/_classic_era_/WTF/Config.wtf", "");
    if (addon) {
      dir_.Write("home/" + relative + "/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc",
                 "## Version: 1.0\n");
    }
  }

  testing::TempDir dir_;
};

// Dangling and looping links, a plain file and a folder without drive_c are all passed over.
TEST_F(CandidatesTest, FindsPrefixesInOrderOnce) {
  Mkdir(".wine/drive_c");
  Mkdir("Games/battlenet/drive_c");           // Lutris: the game folder is the prefix
  Mkdir("Games/aaa-other/prefix/drive_c");    // or one level below it
  Mkdir("Games/native-game/bin");             // not a prefix
  Mkdir(".local/share/bottles/bottles/Battle.net/drive_c");
  Mkdir(".var/app/com.usebottles.bottles/data/bottles/bottles/WoW/drive_c");
  Mkdir(".local/share/Steam/steamapps/compatdata/2000/pfx/drive_c");
  Mkdir(".local/share/Steam/steamapps/compatdata/1000/pfx/drive_c");
  Mkdir(".local/share/Steam/steamapps/compatdata/3000/nopfx");
  Link(H(".local/share/Steam"), ".steam/steam");  // the usual link: same prefixes
  Link("/nonexistent", "Games/dangling");
  Link("loop", "Games/loop");
  dir_.Write("home/Games/readme.txt", "");

  // The order follows the fixed list of places, and each folder's entries are sorted, so aaa-other
  // comes before battlenet and compatdata 1000 before 2000. The Steam prefixes are spelt through
  // .steam/steam because that library is searched first, and the first spelling wins.
  EXPECT_EQ(WinePrefixes(Home()), (std::vector<std::string>{
      H(".wine"),
      H("Games/aaa-other/prefix"),
      H("Games/battlenet"),
      H(".local/share/bottles/bottles/Battle.net"),
      H(".var/app/com.usebottles.bottles/data/bottles/bottles/WoW"),
      H(".steam/steam/steamapps/compatdata/1000/pfx"),
      H(".steam/steam/steamapps/compatdata/2000/pfx"),
  }));
  // A home folder that does not exist yields no prefixes rather than an error.
  EXPECT_TRUE(WinePrefixes(dir_.path() + "/nohome").empty());
}

TEST_F(CandidatesTest, DrivesComeFromDosdevices) {
  Mkdir(".wine/drive_c");
  Mkdir("data/games");
  // c: points back at drive_c, so it resolves to the same folder and is dropped.
  Link("../drive_c", ".wine/dosdevices/c:");
  Link(H("data"), ".wine/dosdevices/e:");
  Link(H("data/games"), ".wine/dosdevices/D:");
  Link("/nonexistent", ".wine/dosdevices/f:");
  Link("/dev/null", ".wine/dosdevices/d::");  // a raw device, not a drive
  Link(H("data"), ".wine/dosdevices/g:");     // the same folder as e:
  // After drive_c, the drives come in letter order whatever their case. f: dangles, d:: is not a
  // drive name, and g: repeats e:'s folder.
  EXPECT_EQ(PrefixDrives(H(".wine")), (std::vector<std::string>{
      H(".wine/drive_c"), H(".wine/dosdevices/D:"), H(".wine/dosdevices/e:")}));
  // A folder that is not a prefix has no drive_c or dosdevices, so it gives no drives.
  EXPECT_TRUE(PrefixDrives(H("nothing")).empty());
}

TEST_F(CandidatesTest, CandidateFoldersMatchWithoutCase) {
  Mkdir(".wine/drive_c/Program Files (x86)/World of Warcraft");
  Mkdir(".wine/drive_c/World of Warcraft");
  Mkdir(".wine/drive_c/Battle.net/World of Warcraft");
  Mkdir("Games/battlenet/drive_c/program files (x86)/world of warcraft");
  Mkdir("Games/battlenet/drive_c/PROGRAM FILES (X86)/World Of Warcraft");
  Mkdir("Games/battlenet/drive_c/games/World of Warcraft");
  dir_.Write("home/Games/battlenet/drive_c/Blizzard/World of Warcraft", "");  // a file
  Mkdir("Games/battlenet/drive_c/Program Files/Other");
  Mkdir("disk/Games/World of Warcraft");
  Link(H("disk"), "Games/battlenet/dosdevices/d:");
  Link(H("disk"), ".wine/dosdevices/d:");  // the same folder reached from two prefixes

  // Results go prefix by prefix, and within a drive in kInstallFolders order. Both spellings of
  // Program Files (x86) appear, uppercase first by byte order. The Blizzard entry is a file and is
  // skipped, and the disk folder is searched once, from .wine, which reaches it first.
  EXPECT_EQ(CandidateRoots(Home()), (std::vector<std::string>{
      H(".wine/drive_c/Program Files (x86)/World of Warcraft"),
      H(".wine/drive_c/World of Warcraft"),
      H(".wine/drive_c/Battle.net/World of Warcraft"),
      H(".wine/dosdevices/d:/Games/World of Warcraft"),
      H("Games/battlenet/drive_c/PROGRAM FILES (X86)/World Of Warcraft"),
      H("Games/battlenet/drive_c/program files (x86)/world of warcraft"),
      H("Games/battlenet/drive_c/games/World of Warcraft"),
  }));
}

TEST_F(CandidatesTest, DetectAcrossPrefixes) {
  Game(".wine/drive_c/Program Files (x86)/World of Warcraft", false);
  Game(".local/share/Steam/steamapps/compatdata/42/pfx/drive_c/world of warcraft", true);
  Link(H(".local/share/Steam"), ".steam/steam");
  Mkdir(".local/share/bottles/bottles/Empty/drive_c/World of Warcraft");  // nothing inside

  // The empty Bottles candidate is expected to drop out, leaving the two folders that hold a
  // flavour.
  const auto installs = Detect(CandidateRoots(Home()));
  ASSERT_EQ(installs.size(), 2u);
  EXPECT_EQ(installs[0].root, H(".wine/drive_c/Program Files (x86)/World of Warcraft"));
  EXPECT_EQ(installs[1].root, H(".steam/steam/steamapps/compatdata/42/pfx/drive_c/world of warcraft"));
  // The cached detection's choice: the installation with the addon.
  const Inspection chosen = Choose("", CandidateRoots(Home()));
  ASSERT_TRUE(chosen.found);
  EXPECT_EQ(chosen.install.root, installs[1].root);
  EXPECT_EQ(chosen.install.flavors[0].addonVersion, "1.0");
}

// Drops the capabilities that let root read any folder, so that folders
// without permissions stay closed even in a root test container.
bool DropFileReadOverride() {
  // Version 3 of the capability interface uses two 32-bit words per set, hence the two-element
  // array.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    // cap / 32 picks the word and cap % 32 the bit; only the effective set, which permission
    // checks consult, is cleared.
    data[cap / 32].effective &= ~(1u << (cap % 32));
  }
  return syscall(SYS_capset, &header, data) == 0;
}

// Detects in a home folder with closed folders at every level; the exit
// code says what went wrong (0: nothing).
int DetectPastClosedFolders(const std::string& home) {
  // Each failed check returns its own code, so the exit-code expectation shows which check failed.
  if (!DropFileReadOverride()) return 2;
  const auto installs = Detect(CandidateRoots(home));
  // Two installations remain: the one under the closed Program Files (x86) folder is never
  // reached, and the closed Lutris and Bottles prefixes add nothing.
  if (installs.size() != 2) return 3;
  if (installs[0].root != home + "/.wine/drive_c/World of Warcraft") return 4;
  // Only _retail_ is seen, because _classic_era_ cannot be opened.
  if (installs[0].flavors.size() != 1 || installs[0].flavors[0].name != "_retail_") return 5;
  if (installs[1].root != home + "/Games/open/drive_c/World of Warcraft") return 6;
  // With WTF/Account closed, the saved file written below it cannot be listed.
  if (!Flavor{"_retail_", home + "/.wine/drive_c/World of Warcraft/_retail_", ""}.CharacterFiles().empty()) {
    return 7;
  }
  return 0;
}

TEST_F(CandidatesTest, ClosedFoldersAreSkipped) {
  Game(".wine/drive_c/World of Warcraft", false);
  dir_.Write("home/.wine/drive_c/World of Warcraft/_retail_/WTF/Account/A/R/C/SavedVariables/Wayloom.lua", "");
  dir_.Write("home/.wine/drive_c/World of Warcraft/_retail_/WTF/Config.wtf", "");
  Game("Games/open/drive_c/World of Warcraft", false);
  Mkdir("Games/closed/drive_c");
  Mkdir(".local/share/bottles/bottles/x/drive_c");
  Mkdir(".wine/drive_c/Program Files (x86)/World of Warcraft");
  const std::string closed[] = {
      H(".wine/drive_c/World of Warcraft/_classic_era_"),       // a flavour
      H(".wine/drive_c/World of Warcraft/_retail_/WTF/Account"),  // the character files
      H(".wine/drive_c/Program Files (x86)"),                   // a candidate's parent
      H("Games/closed"),                                        // a Lutris prefix
      H(".local/share/bottles/bottles"),                        // all Bottles prefixes
  };
  // Mode 0 removes every permission from each of these folders.
  for (const auto& path : closed) ASSERT_EQ(chmod(path.c_str(), 0), 0) << path;
  // EXPECT_EXIT runs the body in a child process, so the dropped capabilities never reach the rest
  // of the run. _Exit ends the child without running destructors.
  EXPECT_EXIT(std::_Exit(DetectPastClosedFolders(Home())), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kv::wow
