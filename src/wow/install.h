// Install, Flavor and CharacterFile: the game installation found on disk, its
// flavour folders (client variants such as "_classic_era_") with the addon
// version in each, and the characters' saved-variables files. Plain values;
// the functions only read the file system and are safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"

namespace kv::wow {

// Names inside a flavour folder.
inline constexpr std::string_view kAddonDir = "Interface/AddOns/Wayloom";
inline constexpr std::string_view kAddonManifest = "Interface/AddOns/Wayloom/Wayloom.toc";
inline constexpr std::string_view kLegacyAddonDir = "Interface/AddOns/Korvel";
inline constexpr std::string_view kLegacyManifest = "Interface/AddOns/Korvel/Korvel.toc";
inline constexpr std::string_view kSavedVariablesFile = "Wayloom.lua";
inline constexpr std::string_view kLegacySavedVariablesFile = "Korvel.lua";
inline constexpr std::string_view kInboxFile = "Companion/Inbox.lua";

// One character's saved-variables file:
// WTF/Account/<account>/<realm>/<character>/SavedVariables/Wayloom.lua.
struct CharacterFile {
  std::string account;
  std::string realm;
  std::string character;
  std::string path;
};

KV_JSON_FIELDS(CharacterFile,
    json::Field("account", &CharacterFile::account),
    json::Field("realm", &CharacterFile::realm),
    json::Field("character", &CharacterFile::character),
    json::Field("path", &CharacterFile::path))

// One flavour folder of an installation.
struct Flavor {
  std::string name;          // the folder's name, e.g. "_retail_"
  std::string dir;           // the folder's full path
  std::string addonVersion;  // "" when the addon is not installed, "unknown" without a version line

  bool HasAddon() const { return !addonVersion.empty(); }
  // The addon folder under its current name, installed or not.
  std::string AddonDir() const;
  // The addon folder the game loads: the legacy folder when only the legacy
  // manifest exists, else the current one (whether it exists or not).
  std::string LoadedDir() const;
  // The inbox file inside the folder the game loads.
  std::string InboxPath() const;
  // Every character's saved-variables file, a legacy one only where no
  // current one stands beside it, in ascending byte order of their paths.
  std::vector<CharacterFile> CharacterFiles() const;
};

KV_JSON_FIELDS(Flavor,
    json::Field("name", &Flavor::name),
    json::Field("dir", &Flavor::dir),
    json::Field("addonVersion", &Flavor::addonVersion))

// A game installation: a root folder holding one folder per flavour.
struct Install {
  std::string root;
  std::vector<Flavor> flavors;  // those with the addon first, then by name
};

KV_JSON_FIELDS(Install,
    json::Field("root", &Install::root),
    json::Field("flavors", &Install::flavors))

// An inspected installation and whether it holds any flavour folder. When
// not found, `install` still carries the root that was looked at (empty when
// the root could not be listed).
struct Inspection {
  Install install;
  bool found = false;
};

// Whether a folder name looks like a flavour's: at least 3 bytes, starting
// and ending with "_".
bool LooksLikeFlavorName(std::string_view name);

// Whether the folder holds any of Interface, WTF, Data or .flavor.info.
bool LooksLikeFlavorFolder(const std::string& dir);

// The installation at or above `path`: the user may name the installation,
// a flavour folder, or any folder inside a flavour folder.
Inspection Inspect(std::string_view path);

// Every installation found among `candidates` (folders in priority order),
// each root once (roots compared cleaned and lower-cased).
std::vector<Install> Detect(const std::vector<std::string>& candidates);

// Every installation found automatically in this user's Wine prefixes.
std::vector<Install> Detect();

// The installation to use: Inspect(wow_root) when the user named a folder;
// otherwise, among Detect(candidates), the first with the addon in any
// flavour, else the first found, else not found.
Inspection Choose(std::string_view wow_root, const std::vector<std::string>& candidates);
// The same over this user's automatic candidates, listed only when needed.
Inspection Choose(std::string_view wow_root);

}  // namespace kv::wow
