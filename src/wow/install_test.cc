/*
 * Exercises flavour detection on a real temporary folder tree: the name and marker rules,
 * Inspect's walk from any start path to a root and its listing of flavour folders with the
 * addon-holding ones first, Detect's merging of candidate roots, and Choose's order of preference.
 * It also checks each Flavor's character files and addon folders. Every test builds its own tree
 * under dir_, so no files are shared between tests, and expected paths are built from dir_.path().
 */
#include "wow/install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "base/json_record.h"
#include "support/temp_dir.h"

namespace kv::wow {
namespace {

namespace fs = std::filesystem;

// Flavour names in the order Inspect returned them, so one comparison checks both which flavours
// were found and how they were sorted.
std::vector<std::string> Names(const Install& install) {
  std::vector<std::string> names;
  for (const auto& f : install.flavors) names.push_back(f.name);
  return names;
}

class InstallTest : public ::testing::Test {
 protected:
  // Creates the folder and any missing parents below the temp root and returns its full path; used
  // where a test needs a folder with no file in it.
  std::string Mkdir(const std::string& relative) {
    const std::string path = dir_.path() + "/" + relative;
    fs::create_directories(path);
    return path;
  }
  // An installation at WoW/ with flavours in a deliberate mix.
  void MakeGame() {
    // _retail_ holds only an unrelated addon, so it is a flavour without ours; _classic_era_ has
    // the current manifest and _classic_ only the legacy one, so these two sort ahead of the rest.
    dir_.Write("WoW/_retail_/Interface/AddOns/Other/Other.toc", "## Version: 7\n");
    dir_.Write("WoW/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 0.9.6\n");
    dir_.Write("WoW/_classic_/Interface/AddOns/Korvel/Korvel.toc", "## Title: Korvel\n");
    // _ptr_, _beta_ and _xptr_ each carry one of the remaining markers (.flavor.info, Data and
    // WTF), so every marker kind makes a flavour once.
    dir_.Write("WoW/_ptr_/.flavor.info", "");
    Mkdir("WoW/_beta_/Data");
    Mkdir("WoW/_xptr_/WTF");
    Mkdir("WoW/_empty_/Cache");   // none of the four markers: not a flavour
    Mkdir("WoW/__/Interface");    // too short for a flavour name
    Mkdir("WoW/Data");            // not a flavour name
    dir_.Write("WoW/_file_", "");  // a file, not a folder
    dir_.Write("WoW/Launcher.exe", "MZ");
  }
  // A fresh temporary tree per test; every helper writes beneath its path.
  testing::TempDir dir_;
};

TEST_F(InstallTest, NameAndFolderRules) {
  // A name needs an underscore at both ends and at least three characters, so "___" passes while
  // "__", "_retail" and "retail_" fail.
  EXPECT_TRUE(LooksLikeFlavorName("_retail_"));
  EXPECT_TRUE(LooksLikeFlavorName("___"));
  EXPECT_FALSE(LooksLikeFlavorName("__"));
  EXPECT_FALSE(LooksLikeFlavorName("_"));
  EXPECT_FALSE(LooksLikeFlavorName("_retail"));
  EXPECT_FALSE(LooksLikeFlavorName("retail_"));
  // Each marker sits alone in its own folder (m_Interface, m_WTF, m_Data), so a pass can only come
  // from that one marker.
  for (std::string marker : {"Interface", "WTF", "Data"}) {
    Mkdir("m_" + marker + "/" + marker);
    EXPECT_TRUE(LooksLikeFlavorFolder(dir_.path() + "/m_" + marker)) << marker;
  }
  dir_.Write("m_info/.flavor.info", "");
  EXPECT_TRUE(LooksLikeFlavorFolder(dir_.path() + "/m_info"));
  // Any kind of entry counts, a file named like a folder or a dangling link.
  dir_.Write("m_file/WTF", "");
  EXPECT_TRUE(LooksLikeFlavorFolder(dir_.path() + "/m_file"));
  Mkdir("m_link");
  // The link points nowhere, so the check must not need the entry's target to exist.
  ASSERT_EQ(symlink("/nonexistent/x", (dir_.path() + "/m_link/Data").c_str()), 0);
  EXPECT_TRUE(LooksLikeFlavorFolder(dir_.path() + "/m_link"));
  Mkdir("m_none/interface");
  EXPECT_FALSE(LooksLikeFlavorFolder(dir_.path() + "/m_none"));  // letter case matters
}

TEST_F(InstallTest, InspectFindsFlavoursAndSortsAddonFirst) {
  MakeGame();
  const Inspection got = Inspect(dir_.path() + "/WoW");
  ASSERT_TRUE(got.found);
  EXPECT_EQ(got.install.root, dir_.path() + "/WoW");
  // Flavours holding our addon, current or legacy, come first and each group is sorted by name;
  // _retail_'s Other addon does not count, and _empty_, __, Data, _file_ and Launcher.exe are
  // absent.
  EXPECT_EQ(Names(got.install),
            (std::vector<std::string>{"_classic_", "_classic_era_", "_beta_", "_ptr_", "_retail_",
                                      "_xptr_"}));
  const auto& f = got.install.flavors;
  EXPECT_EQ(f[0].addonVersion, "unknown");  // legacy manifest without a version line
  EXPECT_EQ(f[1].addonVersion, "0.9.6");
  EXPECT_EQ(f[1].dir, dir_.path() + "/WoW/_classic_era_");
  // From index 2 on, no flavour has our addon, which also confirms that the split falls right
  // after the first two.
  for (size_t i = 2; i < f.size(); ++i) EXPECT_FALSE(f[i].HasAddon()) << f[i].name;
}

TEST_F(InstallTest, CurrentManifestWinsOverLegacy) {
  // Both flavours hold both manifests; only _classic_'s current one lacks a version line, and that
  // alone decides its version.
  dir_.Write("WoW/_retail_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 2.0\n");
  dir_.Write("WoW/_retail_/Interface/AddOns/Korvel/Korvel.toc", "## Version: 1.0\n");
  dir_.Write("WoW/_classic_/Interface/AddOns/Wayloom/Wayloom.toc", "");
  dir_.Write("WoW/_classic_/Interface/AddOns/Korvel/Korvel.toc", "## Version: 1.0\n");
  const Inspection got = Inspect(dir_.path() + "/WoW");
  ASSERT_EQ(got.install.flavors.size(), 2u);
  EXPECT_EQ(got.install.flavors[0].name, "_classic_");
  EXPECT_EQ(got.install.flavors[0].addonVersion, "unknown");  // current manifest read, no line
  EXPECT_EQ(got.install.flavors[1].addonVersion, "2.0");
}

TEST_F(InstallTest, InspectWalksUpFromInsideAFlavour) {
  MakeGame();
  // A deep folder under _retail_, so that a start six levels inside a flavour exists on disk.
  Mkdir("WoW/_retail_/WTF/Account/ACC/Realm/Char/SavedVariables");
  const std::string root = dir_.path() + "/WoW";
  // The starts cover the root itself, a trailing slash, a flavour, nested folders, '.', '..',
  // doubled slashes and a path that does not exist; the last shows the start need not exist for
  // the walk to reach the root.
  const std::string starts[] = {
      root,
      root + "/",
      root + "/_retail_",
      root + "/_classic_era_/Interface/AddOns",
      root + "/_classic_era_/Interface/AddOns/",
      root + "/_retail_/WTF/Account/ACC/Realm/Char/SavedVariables",
      root + "/_retail_/./WTF/../WTF//Account",
      root + "/_retail_/does/not/exist",
  };
  for (const auto& start : starts) {
    const Inspection got = Inspect(start);
    EXPECT_TRUE(got.found) << start;
    EXPECT_EQ(got.install.root, root) << start;
    // All six flavours every time, so each start resolved to the full listing of the same root.
    EXPECT_EQ(got.install.flavors.size(), 6u) << start;
  }
}

TEST_F(InstallTest, InspectNotFound) {
  MakeGame();
  // A folder outside any flavour is taken as the root itself.
  Mkdir("Elsewhere/sub");
  Inspection got = Inspect(dir_.path() + "/Elsewhere/sub");
  EXPECT_FALSE(got.found);
  // The root falls back to the start itself, not to any parent.
  EXPECT_EQ(got.install.root, dir_.path() + "/Elsewhere/sub");
  // A flavour-like folder without markers does not end the walk.
  got = Inspect(dir_.path() + "/WoW/_empty_/Cache");
  EXPECT_FALSE(got.found);
  // WoW holds real flavours two levels up, yet the result stays at the start: only reaching a
  // folder that is itself a flavour moves the root.
  EXPECT_EQ(got.install.root, dir_.path() + "/WoW/_empty_/Cache");
  // A root that cannot be listed gives an empty Install.
  for (const std::string& path : {dir_.path() + "/missing", dir_.path() + "/WoW/Launcher.exe"}) {
    got = Inspect(path);
    EXPECT_FALSE(got.found) << path;
    // Both a missing path and a plain file give an empty root, unlike the existing folders above,
    // which keep their own path.
    EXPECT_EQ(got.install.root, "") << path;
  }
}

TEST_F(InstallTest, InspectFollowsLinkedFlavourFolders) {
  dir_.Write("Elsewhere/_retail_/WTF/Config.wtf", "");
  Mkdir("WoW");
  // _retail_ is a link to a real flavour elsewhere and is followed; the dangling link and the link
  // to itself are skipped without failing the listing.
  ASSERT_EQ(symlink((dir_.path() + "/Elsewhere/_retail_").c_str(),
                    (dir_.path() + "/WoW/_retail_").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent", (dir_.path() + "/WoW/_dangling_").c_str()), 0);
  ASSERT_EQ(symlink("_loop_", (dir_.path() + "/WoW/_loop_").c_str()), 0);
  const Inspection got = Inspect(dir_.path() + "/WoW");
  EXPECT_TRUE(got.found);
  EXPECT_EQ(Names(got.install), std::vector<std::string>{"_retail_"});
}

TEST_F(InstallTest, DetectKeepsCandidateOrderAndDropsDuplicates) {
  dir_.Write("A/_retail_/WTF/x", "");
  dir_.Write("B/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1\n");
  dir_.Write("wow/_retail_/Data/x", "");
  dir_.Write("WOW/_retail_/Data/x", "");  // the same root as wow/ once lower-cased
  const std::string d = dir_.path();
  // Trace: missing is dropped; A gives A; B/_classic_era_ walks up to B; wow gives wow;
  // A/_retail_/WTF and //A/ resolve to A again and B to B again, so they are dropped; WOW matches
  // wow once lower-cased and is dropped, which keeps the first spelling.
  const std::vector<std::string> candidates = {
      d + "/missing", d + "/A", d + "/B/_classic_era_", d + "/wow", d + "/A/_retail_/WTF",
      d + "//A/", d + "/B", d + "/WOW",
  };
  const auto installs = Detect(candidates);
  ASSERT_EQ(installs.size(), 3u);
  EXPECT_EQ(installs[0].root, d + "/A");
  EXPECT_EQ(installs[1].root, d + "/B");
  EXPECT_EQ(installs[2].root, d + "/wow");
  EXPECT_TRUE(Detect({}).empty());
}

TEST_F(InstallTest, ChoosePrefersTheUsersFolderThenTheAddon) {
  dir_.Write("A/_retail_/WTF/x", "");
  dir_.Write("B/_classic_era_/Interface/AddOns/Wayloom/Wayloom.toc", "## Version: 1\n");
  Mkdir("Empty");
  const std::string d = dir_.path();
  const std::vector<std::string> both = {d + "/A", d + "/B"};
  // With no named folder, the candidate holding the addon wins even though A comes first.
  EXPECT_EQ(Choose("", both).install.root, d + "/B");
  EXPECT_EQ(Choose("", {d + "/A"}).install.root, d + "/A");
  // A candidate with no flavours is not found.
  EXPECT_FALSE(Choose("", {d + "/Empty"}).found);
  // A named folder is used as it is, even when it holds nothing.
  EXPECT_EQ(Choose(d + "/A/_retail_", both).install.root, d + "/A");
  const Inspection named = Choose(d + "/Empty", both);
  EXPECT_FALSE(named.found);
  EXPECT_EQ(named.install.root, d + "/Empty");
}

TEST_F(InstallTest, CharacterFiles) {
  // Character saved variables sit at WTF/Account/<account>/<realm>/<character>/SavedVariables; the
  // other entries each fall outside that shape in one way.
  const std::string sv = "WoW/_retail_/WTF/Account/";
  // Zed holds both files; the current Wayloom.lua is reported, and the legacy Korvel.lua beside it
  // is not.
  dir_.Write(sv + "ACC1/Realm/Zed/SavedVariables/Wayloom.lua", "");
  dir_.Write(sv + "ACC1/Realm/Zed/SavedVariables/Korvel.lua", "");   // shadowed
  dir_.Write(sv + "ACC1/Realm/Old/SavedVariables/Korvel.lua", "");    // legacy only
  dir_.Write(sv + "ACC1/Realm/Able/SavedVariables/Wayloom.lua", "");
  dir_.Write(sv + "ACC2/Other Realm/Bob/SavedVariables/Wayloom.lua", "");
  // Bare holds only another addon's file, so Bare is left out.
  dir_.Write(sv + "ACC1/Realm/Bare/SavedVariables/Other.lua", "");
  dir_.Write(sv + "ACC1/SavedVariables/Wayloom.lua", "");              // account-wide
  dir_.Write(sv + "ACC1/Realm/Deep/x/SavedVariables/Wayloom.lua", "");  // one level too deep
  // A lower-case savedvariables folder and, below, a .bak name are not matched.
  dir_.Write(sv + "ACC1/Realm/Case/savedvariables/Wayloom.lua", "");
  dir_.Write(sv + "ACC1/Realm/Zed/SavedVariables/Wayloom.lua.bak", "");
  // A plain file where an account folder would be is skipped without error.
  dir_.Write(sv + "notafolder", "");
  // The empty addonVersion does not stop CharacterFiles from finding files in the folder.
  const Flavor flavor{"_retail_", dir_.path() + "/WoW/_retail_", ""};
  const auto files = flavor.CharacterFiles();
  const std::string base = dir_.path() + "/" + sv;
  // Results come in account, realm and character order (Able, Old, Zed under ACC1, then ACC2), not
  // in the order the files were written.
  const std::vector<std::vector<std::string>> want = {
      {"ACC1", "Realm", "Able", base + "ACC1/Realm/Able/SavedVariables/Wayloom.lua"},
      {"ACC1", "Realm", "Old", base + "ACC1/Realm/Old/SavedVariables/Korvel.lua"},
      {"ACC1", "Realm", "Zed", base + "ACC1/Realm/Zed/SavedVariables/Wayloom.lua"},
      {"ACC2", "Other Realm", "Bob", base + "ACC2/Other Realm/Bob/SavedVariables/Wayloom.lua"},
  };
  ASSERT_EQ(files.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(files[i].account, want[i][0]) << i;
    EXPECT_EQ(files[i].realm, want[i][1]) << i;
    EXPECT_EQ(files[i].character, want[i][2]) << i;
    EXPECT_EQ(files[i].path, want[i][3]) << i;
  }
  // A flavour folder that does not exist gives no files rather than an error.
  EXPECT_TRUE(Flavor({"_x_", dir_.path() + "/nowhere", ""}).CharacterFiles().empty());
}

TEST_F(InstallTest, LoadedDirFollowsTheManifests) {
  // The flavour folder is not under any game root; LoadedDir is worked out from this folder alone.
  const std::string flavor_dir = dir_.path() + "/_retail_";
  const Flavor flavor{"_retail_", flavor_dir, ""};
  const std::string current = flavor_dir + "/Interface/AddOns/Wayloom";
  const std::string legacy = flavor_dir + "/Interface/AddOns/Korvel";
  // Neither installed: the current folder.
  EXPECT_EQ(flavor.LoadedDir(), current);
  EXPECT_EQ(flavor.AddonDir(), current);
  // Only the legacy manifest: the game loads the legacy folder.
  dir_.Write("_retail_/Interface/AddOns/Korvel/Korvel.toc", "");
  EXPECT_EQ(flavor.LoadedDir(), legacy);
  // InboxPath follows LoadedDir, under Companion/Inbox.lua.
  EXPECT_EQ(flavor.InboxPath(), legacy + "/Companion/Inbox.lua");
  // A current folder without its manifest does not count.
  Mkdir("_retail_/Interface/AddOns/Wayloom");
  EXPECT_EQ(flavor.LoadedDir(), legacy);
  dir_.Write("_retail_/Interface/AddOns/Wayloom/Wayloom.toc", "");
  EXPECT_EQ(flavor.LoadedDir(), current);
  EXPECT_EQ(flavor.InboxPath(), current + "/Companion/Inbox.lua");
  // AddonDir stays the current folder throughout, whichever folder the game would load.
  EXPECT_EQ(flavor.AddonDir(), current);
}

TEST(InstallJsonTest, KeysInOrder) {
  // One flavour with a version and one with an empty one cover both forms of addonVersion.
  Install install{"/g", {{"_retail_", "/g/_retail_", "0.9.6"}, {"_ptr_", "/g/_ptr_", ""}}};
  // Keys come out in field order, and an empty addonVersion is still written as "".
  EXPECT_EQ(json::Encode(install),
            R"({"root":"/g","flavors":[{"name":"_retail_","dir":"/g/_retail_","addonVersion":"0.9.6"},)"
            R"({"name":"_ptr_","dir":"/g/_ptr_","addonVersion":""}]})");
  EXPECT_EQ(json::Encode(CharacterFile{"A", "R", "C", "/p"}),
            R"({"account":"A","realm":"R","character":"C","path":"/p"})");
  Install back;
  ASSERT_TRUE(json::Decode(json::Encode(install), back).ok());
  ASSERT_EQ(back.flavors.size(), 2u);
  EXPECT_EQ(back.flavors[0].addonVersion, "0.9.6");
  // An empty addonVersion survives the round trip and still means no addon.
  EXPECT_FALSE(back.flavors[1].HasAddon());
}

}  // namespace
}  // namespace kv::wow
