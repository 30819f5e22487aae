// Candidate installation folders on Linux: the game runs under Wine, so the
// folders a Windows user would install to are looked for on the drives of
// every Wine prefix this user has (plain Wine, Lutris, Bottles, Steam
// Proton). Reads the file system only; safe from any thread.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kv::wow {

// Where the game is usually installed, relative to a drive's root, in the
// order they are tried.
inline constexpr std::array<std::string_view, 6> kInstallFolders = {
    "Program Files (x86)/World of Warcraft",
    "Program Files/World of Warcraft",
    "World of Warcraft",
    "Games/World of Warcraft",
    "Blizzard/World of Warcraft",
    "Battle.net/World of Warcraft",
};

// The Wine prefixes (folders holding drive_c) under `home`, in this order:
// ~/.wine; Lutris prefixes in ~/Games (a game's folder or one level below
// it); Bottles (native, then Flatpak); Steam Proton's compatdata/*/pfx (the
// ~/.steam/steam, ~/.local/share/Steam and Flatpak Steam libraries). A
// prefix reached twice through links is listed once, first spelling kept.
std::vector<std::string> WinePrefixes(const std::string& home);

// The drives of a prefix: drive_c, then every other drive its dosdevices
// folder names ("d:" and so on, in letter order), each folder once.
std::vector<std::string> PrefixDrives(const std::string& prefix);

// Every existing folder matching one of kInstallFolders below every drive of
// every prefix under `home`: prefix by prefix, drive by drive, folder name by
// folder name. Folder names match without regard to letter case, since Wine
// treats them so; several spellings of one name come in byte order.
std::vector<std::string> CandidateRoots(const std::string& home);

}  // namespace kv::wow
