#include "wow/addon_deploy.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "base/atomic_file.h"
#include "base/folder_listing.h"
#include "base/go_text.h"
#include "wow/addon_folder_lock.h"
#include "wow/file_path.h"
#include "wow/glob.h"
#include "wow/install_files.h"
#include "wow/install_refusal.h"

namespace kv::wow {
namespace {

constexpr unsigned kFileMode = 0644;
constexpr std::string_view kTempPrefix = ".korvel-install-";
constexpr std::string_view kBackupSuffix = ".old";
// Further backups of saved variables are numbered ".bak.2" up to this.
constexpr int kMaxSavedVariablesBackups = 99;

std::string RandomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{}", rng() % 10000000000ULL);
}

// A new folder named ".korvel-install-<random>" inside `parent`.
Result<std::string> MakeTempFolder(const std::string& parent) {
  for (int attempt = 0;; ++attempt) {
    std::string path = JoinPath(parent, std::string(kTempPrefix) + RandomSuffix());
    auto made = MakeNewFolder(path);
    if (!made) return made.error();
    if (*made) return path;
    if (attempt >= 100) return Error(fmt::format("mkdir {}: file exists", path));
  }
}

// Removes the temporary folder when the install ends, however it ends.
class TempFolder {
 public:
  explicit TempFolder(std::string path) : path_(std::move(path)) {}
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() { (void)RemoveTree(path_); }
  const std::string& path() const { return path_; }

 private:
  const std::string path_;
};

// One install at a time: an install clears the temporary folders it finds,
// which must never be another install's folder still being filled.
std::mutex& InstallMutex() {
  static std::mutex mu;
  return mu;
}

// True when a backup was put back; an error when it could not be, as it is
// then the player's only copy and nothing may replace or remove it.
Result<bool> ClearLeftoversHoldingTheMutex(const Flavor& flavor) {
  const std::string target = JoinPath(flavor.dir, kAddonDir);
  const std::string addons = DirName(target);
  for (const FolderEntry& entry : ListFolder(addons).value_or(std::vector<FolderEntry>())) {
    if (entry.name.starts_with(kTempPrefix) && entry.kind == FolderEntry::Kind::kFolder) {
      (void)RemoveTree(JoinPath(addons, entry.name));
    }
  }
  const std::string backup = target + std::string(kBackupSuffix);
  if (!EntryExists(backup)) return false;
  if (EntryExists(target)) {
    (void)RemoveTree(backup);
    return false;
  }
  if (auto restored = RenameEntry(backup, target); !restored) return restored.error();
  return true;
}

// Step 3: the tree copied into `into`, walked in lexical order.
Status CopyTree(const FileTree& tree, const std::string& into) {
  for (const std::string& path : tree.Files()) {
    if (path.find("..") != std::string::npos) return Error("bad path " + quote(path));
    // Tree paths use "/", which is already this platform's separator.
    const std::string target = JoinPath(into, path);
    if (auto made = MakeFolderTree(DirName(target)); !made) return made;
    auto data = tree.ReadFile(path);
    if (!data) return data.error();
    if (auto written = WriteNewFile(target, *data); !written) return written;
  }
  return Ok();
}

// Step 4: the player's current inbox, wherever the game loads it from, in
// place of the tree's empty one. Errors are ignored: the next advice writes
// it again.
void KeepInbox(const Flavor& flavor, const std::string& into) {
  auto inbox = ReadWholeFile(flavor.InboxPath());
  if (!inbox) return;
  const std::string target = JoinPath(into, kInboxFile);
  if (!MakeFolderTree(DirName(target))) return;
  (void)WriteFileAtomic(target, *inbox, {.mode = kFileMode});
}

// A free name in `folder` for keeping Wayloom.lua before it is replaced:
// Wayloom.lua.bak, or Wayloom.lua.bak.2 and on when earlier ones exist.
std::optional<std::string> FreeBackupName(const std::string& folder) {
  for (int n = 1; n <= kMaxSavedVariablesBackups; ++n) {
    std::string name(kSavedVariablesBackup);
    if (n > 1) name += fmt::format(".{}", n);
    std::string path = JoinPath(folder, name);
    if (!EntryExists(path)) return path;
  }
  return std::nullopt;
}

// Step 2 of the migration for one legacy file.
void CarryOver(const std::string& legacy) {
  const auto legacy_facts = LookAt(legacy, Links::kFollow);
  if (!legacy_facts || !legacy_facts->regular_file) return;
  const std::string folder = DirName(legacy);
  const std::string current = JoinPath(folder, kSavedVariablesFile);
  // A dangling link counts as no file: replacing it loses nothing.
  const auto current_facts = LookAt(current, Links::kFollow);
  if (current_facts && legacy_facts->modified <= current_facts->modified) return;
  auto bytes = ReadWholeFile(legacy);
  if (!bytes) return;
  if (current_facts) {
    // What the player saved under the new name is kept, never destroyed:
    // without a backup the file is not replaced.
    auto kept = ReadWholeFile(current);
    if (!kept) return;
    const auto backup = FreeBackupName(folder);
    if (!backup) return;
    if (!WriteFileAtomic(*backup, *kept, {.mode = current_facts->mode})) return;
  }
  (void)WriteFileAtomic(current, *bytes, {.mode = legacy_facts->mode});
}

}  // namespace

Status InstallAddon(const Flavor& flavor, const FileTree* tree) {
  // 1. The build must carry the addon.
  if (tree == nullptr || !tree->HasFile(BaseName(kAddonManifest))) {
    return Error(std::string(kNoAddonInBuild));
  }
  const std::scoped_lock one_at_a_time(InstallMutex());
  if (auto cleared = ClearLeftoversHoldingTheMutex(flavor); !cleared) {
    return Error::Wrap(std::string(kCloseTheGame), cleared.error());
  }
  if (std::string refusal = InstallRefusal(flavor, *tree); !refusal.empty()) {
    return Error::User(std::move(refusal), Error(kInstallRefused));
  }
  // 2. The temporary folder beside the addon folder, so the swap is a rename
  // within one folder.
  const std::string target = JoinPath(flavor.dir, kAddonDir);
  const std::string addons = DirName(target);
  if (auto made = MakeFolderTree(addons); !made) return made;
  auto temp_path = MakeTempFolder(addons);
  if (!temp_path) return temp_path.error();
  const TempFolder temp(std::move(*temp_path));

  // 3. The carried files.
  if (auto copied = CopyTree(*tree, temp.path()); !copied) return copied;

  {
    // From taking the inbox until the new folder is in place, inbox writes
    // for this flavour wait: one written meanwhile would go to the folder
    // about to be replaced.
    const AddonFolderLock hold(flavor.dir);
    // 4. The player's advice.
    KeepInbox(flavor, temp.path());
    // 5. A backup left by an interrupted install went with the leftovers
    // above (put back first where it was the only copy).
    const std::string backup = target + std::string(kBackupSuffix);
    // 6. The old folder out of the way; the game or an addon manager may
    // hold it.
    const bool had_target = EntryExists(target);
    if (had_target) {
      if (auto moved = RenameEntry(target, backup); !moved) {
        return Error::Wrap(std::string(kCloseTheGame), moved.error());
      }
    }
    // 7. The new folder in its place, or the old one back.
    if (auto swapped = RenameEntry(temp.path(), target); !swapped) {
      if (had_target) (void)RenameEntry(backup, target);
      return swapped;
    }
    // 8.
    (void)RemoveTree(backup);
  }
  // 9.
  migrateLegacy(flavor);
  return Ok();
}

bool ClearInstallLeftovers(const Flavor& flavor) {
  const std::scoped_lock one_at_a_time(InstallMutex());
  auto cleared = ClearLeftoversHoldingTheMutex(flavor);
  return cleared.ok() && *cleared;
}

void migrateLegacy(const Flavor& flavor) {
  const std::string base = CleanPath(flavor.dir);
  std::vector<std::string> legacy =
      Glob(base, {"WTF", "Account", "*", "SavedVariables", kLegacySavedVariablesFile});
  for (auto& path :
       Glob(base, {"WTF", "Account", "*", "*", "*", "SavedVariables", kLegacySavedVariablesFile})) {
    legacy.push_back(std::move(path));
  }
  for (const auto& path : legacy) CarryOver(path);

  const std::string legacy_dir = JoinPath(base, kLegacyAddonDir);
  (void)RemoveTree(legacy_dir);
  (void)RemoveTree(legacy_dir + std::string(kBackupSuffix));
}

}  // namespace kv::wow
