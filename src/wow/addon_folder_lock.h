// AddonFolderLock: the lock of one flavour's addon folder. InstallAddon holds
// it from taking the player's inbox until the new folder stands in place of
// the old one; whoever writes the inbox file (the engine's advice cycle)
// holds it around finding the folder and writing the file. So an inbox written
// while the folder is swapped waits and lands in the new folder, instead of in
// the old one about to be removed. One lock per flavour folder for the whole
// process; safe from any thread. Not recursive: never take it twice in one
// thread, and take nothing else while holding it.
#pragma once

#include <mutex>
#include <string_view>

namespace kv::wow {

class AddonFolderLock {
 public:
  // Waits until no one else holds the lock of the flavour folder
  // `flavor_dir` (Flavor::dir; paths are compared after cleaning), then
  // holds it until destroyed.
  explicit AddonFolderLock(std::string_view flavor_dir);
  // Takes the lock only if it is free at once; see owns_lock().
  AddonFolderLock(std::string_view flavor_dir, std::try_to_lock_t);
  AddonFolderLock(const AddonFolderLock&) = delete;
  AddonFolderLock& operator=(const AddonFolderLock&) = delete;
  ~AddonFolderLock() = default;

  bool owns_lock() const { return lock_.owns_lock(); }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace kv::wow
