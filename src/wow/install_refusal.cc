#include "wow/install_refusal.h"

#include <algorithm>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "base/folder_listing.h"
#include "base/go_text.h"
#include "wow/file_path.h"
#include "wow/install_files.h"
#include "wow/toc_version.h"

namespace kv::wow {
namespace {

constexpr std::string_view kTreeManifest = "Wayloom.toc";
// What the inbox's atomic writes name their temporary files.
constexpr std::string_view kInboxTempPrefix = "Companion/.tmp-";
constexpr std::string_view kKeepOrDelete =
    "keep it, or delete its folder in Interface/AddOns yourself to install the companion's copy";

// The companion's own files inside an addon folder, which an install may
// replace whatever the carried tree holds.
bool IsOurs(const std::string& lower_path) {
  return lower_path == LowerAscii(kInboxFile) || lower_path.starts_with(LowerAscii(kInboxTempPrefix));
}

// Adds to `extra` each file below `folder` (relative, as found) whose lower
// case name is not in `carried`; `manifest` is the folder's own manifest.
// Links are listed, never followed, except `folder` itself. False when a
// folder cannot be listed, with the reason in `error`.
bool AddExtraFiles(const std::string& folder, std::string_view manifest, const std::set<std::string>& carried,
                   std::vector<std::string>& extra, std::string& error) {
  if (!EntryExists(folder)) return true;
  // Folders still to list, relative to `folder` ("" for itself).
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string below = std::move(pending.back());
    pending.pop_back();
    auto entries = ListFolder(below.empty() ? folder : JoinPath(folder, below));
    if (!entries) {
      error = entries.error().Text();
      return false;
    }
    for (const FolderEntry& entry : *entries) {
      const std::string relative = below.empty() ? entry.name : below + "/" + entry.name;
      if (entry.kind == FolderEntry::Kind::kFolder) {
        pending.push_back(relative);
        continue;
      }
      const std::string lower = LowerAscii(relative);
      if (lower == LowerAscii(manifest) || IsOurs(lower) || carried.contains(lower)) continue;
      extra.push_back(relative);
    }
  }
  return true;
}

}  // namespace

std::string InstallRefusal(const Flavor& flavor, const FileTree& tree) {
  const std::string addon = JoinPath(flavor.dir, kAddonDir);
  const std::string legacy = JoinPath(flavor.dir, kLegacyAddonDir);

  // The manifest the game loads, as Inspect reads the installed version.
  std::string manifest;
  if (EntryExists(JoinPath(flavor.dir, kAddonManifest))) {
    manifest = JoinPath(flavor.dir, kAddonManifest);
  } else if (EntryExists(JoinPath(flavor.dir, kLegacyManifest))) {
    manifest = JoinPath(flavor.dir, kLegacyManifest);
  }
  if (!manifest.empty()) {
    const std::string installed = TocVersion(manifest);
    if (!IsVersion(installed)) {
      const std::string why = installed.empty() || installed == kUnknownVersion
                                  ? std::string("its manifest has no version line")
                                  : fmt::format("its version line reads {}", quote(installed));
      return fmt::format("the installed Wayloom's version can't be compared ({}), so installing might put an "
                         "older copy in its place: {}",
                         why, kKeepOrDelete);
    }
    auto toc = tree.ReadFile(kTreeManifest);
    const std::string carried = toc ? ParseTocVersion(*toc) : std::string();
    if (NewerVersion(installed, carried)) {
      return fmt::format("the installed Wayloom {} is newer than the companion's copy {}: keep it, installing "
                         "would put the older copy in its place",
                         installed, carried);
    }
  }

  std::set<std::string> carried_files;
  for (const auto& path : tree.Files()) carried_files.insert(LowerAscii(path));
  std::vector<std::string> extra;
  std::string error;
  if (!AddExtraFiles(addon, BaseName(kAddonManifest), carried_files, extra, error) ||
      !AddExtraFiles(legacy, BaseName(kLegacyManifest), carried_files, extra, error)) {
    return fmt::format("can't look inside the installed Wayloom ({}): check its folder's permissions, then try "
                       "again",
                       error);
  }
  if (extra.empty()) return {};
  std::sort(extra.begin(), extra.end());
  const std::string more = extra.size() > 1 ? fmt::format(" and {} more", extra.size() - 1) : "";
  return fmt::format("the installed Wayloom has files the companion's copy lacks ({}{}), which installing would "
                     "delete: {}",
                     extra.front(), more, kKeepOrDelete);
}

}  // namespace kv::wow
