/*
 * Finds game installations and their flavour folders on disk. Inspect climbs from a path to the
 * first folder that looks like a flavour and takes its parent as the root. It then lists the
 * root's flavour folders and reads each one's addon version from the current manifest, else the
 * legacy one. Detect runs Inspect over candidates and drops roots already seen; Choose picks one
 * installation.
 */
#include "wow/install.h"

#include <algorithm>
#include <unordered_set>

#include "base/folder_listing.h"

#include "wow/candidate_roots.h"
#include "wow/file_path.h"
#include "wow/glob.h"
#include "wow/install_files.h"
#include "wow/toc_version.h"

namespace kv::wow {
namespace {

// Follows links, so a flavour folder linked in from elsewhere still counts.
bool IsDir(const std::string& path) {
  const auto facts = LookAt(path, Links::kFollow);
  return facts && facts->folder;
}

// The names of the entries of `dir`; false when it cannot be listed.
// Entries that fail to read are skipped.
bool ListNames(const std::string& dir, std::vector<std::string>& names) {
  auto entries = ListFolder(dir);
  if (!entries) return false;
  for (FolderEntry& entry : *entries) names.push_back(std::move(entry.name));
  return true;
}

}  // namespace

bool LooksLikeFlavorName(std::string_view name) {
  return name.size() >= 3 && name.front() == '_' && name.back() == '_';
}

bool LooksLikeFlavorFolder(const std::string& dir) {
  for (std::string_view entry : {"Interface", "WTF", "Data", ".flavor.info"}) {
    if (EntryExists(dir + "/" + std::string(entry))) return true;
  }
  return false;
}

std::string Flavor::AddonDir() const { return JoinPath(dir, kAddonDir); }

std::string Flavor::LoadedDir() const {
  // The legacy folder is used only when the current manifest is missing and the legacy one exists;
  // when both exist the current folder wins.
  if (!EntryExists(JoinPath(dir, kAddonManifest)) && EntryExists(JoinPath(dir, kLegacyManifest))) {
    return JoinPath(dir, kLegacyAddonDir);
  }
  return AddonDir();
}

std::string Flavor::InboxPath() const { return JoinPath(LoadedDir(), kInboxFile); }

std::vector<CharacterFile> Flavor::CharacterFiles() const {
  const std::string base = CleanPath(dir);
  std::vector<std::string> paths =
      Glob(base, {"WTF", "Account", "*", "*", "*", "SavedVariables", kSavedVariablesFile});
  std::vector<std::string> legacy =
      Glob(base, {"WTF", "Account", "*", "*", "*", "SavedVariables", kLegacySavedVariablesFile});
  for (auto& path : legacy) {
    // With both Korvel.lua and Wayloom.lua in one SavedVariables folder, only Wayloom.lua is kept.
    if (!EntryExists(JoinPath(DirName(path), kSavedVariablesFile))) paths.push_back(std::move(path));
  }
  // Each glob is sorted on its own but the appended legacy paths are not, so the whole list is
  // sorted again.
  std::sort(paths.begin(), paths.end());

  std::vector<CharacterFile> files;
  files.reserve(paths.size());
  for (auto& path : paths) {
    // Two DirName steps drop the file and "SavedVariables":
    // ".../Acct/Realm/Hero/SavedVariables/Wayloom.lua" gives character "Hero", realm "Realm",
    // account "Acct".
    const std::string character_dir = DirName(DirName(path));
    const std::string realm_dir = DirName(character_dir);
    CharacterFile file;
    file.account = BaseName(DirName(realm_dir));
    file.realm = BaseName(realm_dir);
    file.character = BaseName(character_dir);
    file.path = std::move(path);
    files.push_back(std::move(file));
  }
  return files;
}

Inspection Inspect(std::string_view path) {
  const std::string cleaned = CleanPath(path);
  std::string root = cleaned;
  // Climbs one parent at a time. DirName of "/" or "." returns its input, which ends the loop with
  // root still the cleaned path.
  for (std::string current = cleaned;;) {
    // E.g. "/g/WoW/_retail_/Interface/AddOns" climbs to "/g/WoW/_retail_"; if that folder holds
    // Interface, root becomes "/g/WoW".
    if (LooksLikeFlavorName(BaseName(current)) && LooksLikeFlavorFolder(current)) {
      root = DirName(current);
      break;
    }
    std::string parent = DirName(current);
    if (parent == current) break;
    current = std::move(parent);
  }

  Inspection result;
  std::vector<std::string> names;
  // An unlistable root returns with install.root empty and found false.
  if (!ListNames(root, names)) return result;
  result.install.root = root;
  for (const auto& name : names) {
    if (!LooksLikeFlavorName(name)) continue;
    const std::string dir = JoinPath(root, name);
    if (!IsDir(dir) || !LooksLikeFlavorFolder(dir)) continue;
    Flavor flavor{name, dir, TocVersion(JoinPath(dir, kAddonManifest))};
    // An empty result from the current manifest means the addon is not there, so the legacy
    // manifest is read instead.
    if (flavor.addonVersion.empty()) flavor.addonVersion = TocVersion(JoinPath(dir, kLegacyManifest));
    result.install.flavors.push_back(std::move(flavor));
  }
  std::sort(result.install.flavors.begin(), result.install.flavors.end(),
            [](const Flavor& a, const Flavor& b) {
              // Flavours with the addon sort first, then by name: "_retail_" with the addon comes
              // before "_classic_" without.
              if (a.HasAddon() != b.HasAddon()) return a.HasAddon();
              return a.name < b.name;
            });
  result.found = !result.install.flavors.empty();
  return result;
}

std::vector<Install> Detect(const std::vector<std::string>& candidates) {
  std::vector<Install> installs;
  std::unordered_set<std::string> seen;
  for (const auto& candidate : candidates) {
    Inspection inspection = Inspect(candidate);
    if (!inspection.found) continue;
    // Keyed on the cleaned, lower-cased root, so "/G/WoW/" and "/g/wow" count once, and the
    // earlier candidate wins.
    if (!seen.insert(LowerAscii(CleanPath(inspection.install.root))).second) continue;
    installs.push_back(std::move(inspection.install));
  }
  return installs;
}

std::vector<Install> Detect() { return Detect(CandidateRoots()); }

Inspection Choose(std::string_view wow_root, const std::vector<std::string>& candidates) {
  if (!wow_root.empty()) return Inspect(wow_root);
  std::vector<Install> installs = Detect(candidates);
  for (auto& install : installs) {
    const bool any_addon = std::any_of(install.flavors.begin(), install.flavors.end(),
                                       [](const Flavor& f) { return f.HasAddon(); });
    if (any_addon) return {std::move(install), true};
  }
  if (!installs.empty()) return {std::move(installs.front()), true};
  return {};
}

Inspection Choose(std::string_view wow_root) {
  // Checked before the call so that CandidateRoots runs only when no folder was named.
  if (!wow_root.empty()) return Inspect(wow_root);
  return Choose(wow_root, CandidateRoots());
}

}  // namespace kv::wow
