// Addon deployment: installs the addon tree the program carries into a
// flavour's Interface/AddOns/Wayloom by building it beside the old folder and
// swapping the two, keeps the player's inbox across the swap, and carries
// saved data over from the addon's legacy name "Korvel", and clears what an
// interrupted install left. Safe from any thread: installs and clearings run
// one at a time in the process, and a swap also holds the flavour's
// AddonFolderLock against inbox writes.
#pragma once

#include <string_view>

#include "base/file_tree.h"
#include "base/result.h"
#include "wow/install.h"
#include "wow/install_refusal.h"

namespace kv::wow {

inline constexpr std::string_view kNoAddonInBuild =
    "this build of the companion does not include the addon";
inline constexpr std::string_view kCloseTheGame =
    "close the game or any addon manager using Wayloom, then try again";
// What a replaced saved-variables file is kept as, beside the new one.
inline constexpr std::string_view kSavedVariablesBackup = "Wayloom.lua.bak";

// Installs or updates the addon in `flavor` from `tree` (its root holds
// Wayloom.toc; nullptr when the build carries no addon). First clears what
// an interrupted install left (ClearInstallLeftovers), then refuses, with
// InstallRefusal's sentence and kInstallRefused as its cause, an install
// that would make the player's addon worse. On failure the previous addon
// folder is in place and no temporary folder remains. Installs run one at a
// time in this process; each holds the flavour's AddonFolderLock from
// reading the inbox until the swap is done, then runs migrateLegacy.
Status InstallAddon(const Flavor& flavor, const FileTree* tree);

// Clears what an install of this program left in the flavour's
// Interface/AddOns when it was killed: ".korvel-install-*" folders, and the
// backup "Wayloom.old" beside a "Wayloom". A backup without a "Wayloom" is
// the player's only copy (the install ended between its two renames), so it
// is renamed back instead. Nothing else is touched; errors are ignored (the
// next start or install tries again). Returns true when it put a backup back.
bool ClearInstallLeftovers(const Flavor& flavor);

// Copies each legacy Korvel.lua (account-wide and per character) to
// Wayloom.lua beside it when there is none or the legacy file is newer,
// keeping a replaced Wayloom.lua as Wayloom.lua.bak, then removes the legacy
// addon folder and its ".old" backup. Errors are ignored: nothing here may
// stop an install that already succeeded.
void migrateLegacy(const Flavor& flavor);

}  // namespace kv::wow
