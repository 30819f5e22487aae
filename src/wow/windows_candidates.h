// Where the game is looked for on Windows: the folders its installer wrote
// into the registry, then the usual folders on drives C to H. Pure functions
// of the registry's answers, so they read the same on every system; safe
// from any thread.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::wow {

// The installer's keys under HKEY_LOCAL_MACHINE, in the order they are read.
inline constexpr std::array<std::string_view, 2> kInstallKeys = {
    "SOFTWARE\\WOW6432Node\\Blizzard Entertainment\\World of Warcraft",
    "SOFTWARE\\Blizzard Entertainment\\World of Warcraft",
};

// The "InstallPath" string of one of kInstallKeys; nothing when missing.
using InstallPathLookup = std::function<std::optional<std::string>(std::string_view key)>;

// The folders the registry names, cleaned and spelled with '/'; one that
// names a flavour folder ("..._classic_era_") stands for its parent. Empty
// values are skipped; repeats are left to Detect.
std::vector<std::string> RegistryRoots(const InstallPathLookup& install_path);

// `registry_roots`, then each of kInstallFolders on the drives C, D, E, F,
// G and H in that order ("C:/Program Files (x86)/World of Warcraft" first).
std::vector<std::string> WindowsCandidateRoots(const std::vector<std::string>& registry_roots);

}  // namespace kv::wow
