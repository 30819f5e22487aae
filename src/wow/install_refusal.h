// Whether installing the carried addon tree into a flavour would leave the
// player with a worse addon than the one installed there: an older copy, a
// copy the companion cannot compare, or one that lacks files the installed
// folders hold (a fuller Wayloom with its route planner). Only reads the file
// system; safe from any thread.
#pragma once

#include <string>

#include "base/error.h"
#include "base/file_tree.h"
#include "wow/install.h"

namespace kv::wow {

// The cause inside every refusal, so callers can tell a refusal from a
// failure (Error::Is).
inline constexpr Sentinel kInstallRefused{"installing would make the installed addon worse"};

// Why installing `tree` into `flavor` would make its addon worse, as a
// sentence for the player (lower case start, saying what to do); empty when
// the install is a first install, an update or a reinstall of the same
// version that loses nothing. Refused, in this order:
//   - the installed manifest (Wayloom.toc, else the legacy Korvel.toc) has
//     no version line that reads as a version (IsVersion), including an
//     empty or unreadable one: it might be newer;
//   - its version is newer than the tree's;
//   - the addon folder or the legacy one (which the install removes) holds a
//     file the tree lacks. Names are compared without regard to letter case,
//     as the game's own file system does. Not counted: the manifest itself,
//     the inbox Companion/Inbox.lua and the temporary files of an inbox
//     write, all of them the companion's own;
//   - a folder that cannot be listed, as nothing can be said about it.
// Reads the disk, not `flavor.addonVersion`, so it sees the folders as they
// are now.
std::string InstallRefusal(const Flavor& flavor, const FileTree& tree);

}  // namespace kv::wow
