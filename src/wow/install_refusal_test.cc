/*
 * Runs InstallRefusal over a table of flavour-folder layouts. Each case builds a fresh temporary
 * folder holding a carried tree of version 0.1.0 (manifest, inbox and src/Logic/Companion.lua) and
 * a _classic_era_ flavour. It writes the case's files into the flavour and compares the sentence
 * returned with the one expected, an empty one meaning the install is allowed.
 */
#include "wow/install_refusal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/temp_dir.h"

namespace kv::wow {
namespace {

// Must match the ending that InstallRefusal gives its unreadable-version and extra-file sentences.
constexpr char kKeepOrDelete[] =
    "keep it, or delete its folder in Interface/AddOns yourself to install the companion's copy";

// Each case: the files below a flavour folder, and the sentence expected
// against a carried tree of version 0.1.0 holding the manifest, the inbox
// and src/Logic/Companion.lua.
struct Case {
  const char* name;
  // Paths relative to the flavour folder, each mapped to the file's contents.
  std::map<std::string, std::string> files;
  // Empty when the install must be allowed.
  std::string refusal;
};

TEST(InstallRefusalTest, RefusesWhatWouldMakeTheAddonWorse) {
  // The trailing slashes let file names be appended directly.
  const std::string addon = "Interface/AddOns/Wayloom/";
  const std::string legacy = "Interface/AddOns/Korvel/";
  // "same version" passes because 0.1 is not newer than 0.1.0. In "a fuller Wayloom" the named
  // file is src/Data/Quests.lua because the extras are sorted, and src/Logic/RoutePlanner.lua is
  // the "1 more". In the legacy case Korvel.toc is excused as that folder's manifest, leaving
  // Route.lua.
  const Case cases[] = {
      {"not installed", {{"WTF/Config.wtf", ""}}, ""},
      {"older copy of the same files",
       {{addon + "Wayloom.toc", "## Version: 0.0.9\n"}, {addon + "src/Logic/Companion.lua", "old"}},
       ""},
      {"same version", {{addon + "Wayloom.toc", "## Version: 0.1\n"}}, ""},
      {"the player's advice and a half-written one are ours",
       {{addon + "Wayloom.toc", "## Version: 0.0.9\n"},
        {addon + "Companion/Inbox.lua", "advice"},
        {addon + "Companion/.tmp-Inbox.lua-12345", "half"}},
       ""},
      {"the game's letter case does not matter",
       {{addon + "Wayloom.toc", "## Version: 0.0.9\n"}, {addon + "SRC/logic/companion.LUA", ""}},
       ""},
      {"a folder without a manifest, nothing extra", {{addon + "Companion/Inbox.lua", ""}}, ""},
      {"the legacy addon of the same files",
       {{legacy + "Korvel.toc", "## Version: 0.0.5\n"}, {legacy + "Companion/Inbox.lua", ""}},
       ""},
      {"newer version",
       {{addon + "Wayloom.toc", "## Version: 0.9.6\n"}},
       "the installed Wayloom 0.9.6 is newer than the companion's copy 0.1.0: keep it, installing would put the "
       "older copy in its place"},
      {"newer legacy version",
       {{legacy + "Korvel.toc", "## Version: 0.2\n"}},
       "the installed Wayloom 0.2 is newer than the companion's copy 0.1.0: keep it, installing would put the "
       "older copy in its place"},
      {"no version line",
       {{addon + "Wayloom.toc", "## Title: Wayloom\n"}},
       std::string("the installed Wayloom's version can't be compared (its manifest has no version line), so "
                   "installing might put an older copy in its place: ") +
           kKeepOrDelete},
      {"empty version line",
       {{addon + "Wayloom.toc", "## Version:  \n"}},
       std::string("the installed Wayloom's version can't be compared (its manifest has no version line), so "
                   "installing might put an older copy in its place: ") +
           kKeepOrDelete},
      {"version line that is not a version",
       {{addon + "Wayloom.toc", "## Version: @project-version@\n"}},
       std::string("the installed Wayloom's version can't be compared (its version line reads "
                   "\"@project-version@\"), so installing might put an older copy in its place: ") +
           kKeepOrDelete},
      {"a fuller Wayloom of a lower version",
       {{addon + "Wayloom.toc", "## Version: 0.0.9\n"},
        {addon + "src/Logic/Companion.lua", ""},
        {addon + "src/Logic/RoutePlanner.lua", ""},
        {addon + "src/Data/Quests.lua", ""}},
       std::string("the installed Wayloom has files the companion's copy lacks (src/Data/Quests.lua and 1 more), "
                   "which installing would delete: ") +
           kKeepOrDelete},
      {"one extra file in the legacy folder, which the install removes",
       {{addon + "Wayloom.toc", "## Version: 0.0.9\n"},
        {legacy + "Korvel.toc", "## Version: 0.0.5\n"},
        {legacy + "Route.lua", ""}},
       std::string("the installed Wayloom has files the companion's copy lacks (Route.lua), which installing "
                   "would delete: ") +
           kKeepOrDelete},
  };
  for (const Case& c : cases) {
    // Tags any failure below with the case's name.
    SCOPED_TRACE(c.name);
    // A folder per case keeps one case's files out of the next.
    testing::TempDir dir;
    dir.Write("tree/Wayloom.toc", "## Version: 0.1.0\n");
    dir.Write("tree/Companion/Inbox.lua", "");
    dir.Write("tree/src/Logic/Companion.lua", "");
    // Gives the flavour a file outside the addon folders in every case; the "not installed" case
    // shows such files are not counted.
    dir.Write("wow/_classic_era_/WTF/.keep", "");
    for (const auto& [path, data] : c.files) dir.Write("wow/_classic_era_/" + path, data);
    // The empty addonVersion shows the refusal reads the manifests on disk rather than this field.
    const Flavor flavor{"_classic_era_", dir.Join("wow/_classic_era_"), ""};
    EXPECT_EQ(InstallRefusal(flavor, *FolderTree(dir.Join("tree"))), c.refusal);
  }
}

}  // namespace
}  // namespace kv::wow
