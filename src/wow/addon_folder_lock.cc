#include "wow/addon_folder_lock.h"

#include <map>
#include <memory>
#include <string>

#include "wow/file_path.h"

namespace kv::wow {
namespace {

// The mutex of a flavour folder. Entries are never removed (one per flavour
// folder the program has touched, a handful), so a mutex outlives every lock
// on it.
std::mutex& FolderMutex(std::string_view flavor_dir) {
  static std::mutex registry_mu;
  // Guarded by registry_mu.
  static auto* registry = new std::map<std::string, std::unique_ptr<std::mutex>, std::less<>>();
  const std::string key = CleanPath(flavor_dir);
  std::scoped_lock lock(registry_mu);
  auto& slot = (*registry)[key];
  if (!slot) slot = std::make_unique<std::mutex>();
  return *slot;
}

}  // namespace

AddonFolderLock::AddonFolderLock(std::string_view flavor_dir) : lock_(FolderMutex(flavor_dir)) {}

AddonFolderLock::AddonFolderLock(std::string_view flavor_dir, std::try_to_lock_t)
    : lock_(FolderMutex(flavor_dir), std::try_to_lock) {}

}  // namespace kv::wow
