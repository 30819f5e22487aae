// CharacterListing: a flavour's character files as last listed, together
// with the folders whose change could add or remove one (the account tree
// down to the realms, and the folders of characters that have no file yet).
// Listing walks the whole tree; telling whether it is still right costs one
// file-status call per watched folder. Holds the realm folders open (a few
// descriptors); move-only. Stale() and FileStatus() only read the disk.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_status.h"
#include "wow/install.h"

namespace kv::wow {

class CharacterListing {
 public:
  // Lists `flavor`'s character files now.
  static CharacterListing Of(const Flavor& flavor);

  // As Flavor::CharacterFiles() gave them.
  const std::vector<CharacterFile>& Files() const { return files_; }
  // The status of Files()[index], looked up from its realm's folder (kept
  // open) rather than from the root.
  std::optional<platform::FileStatus> FileStatus(size_t index) const;
  // Whether a watched folder appeared, went or changed since the listing.
  bool Stale() const;
  size_t WatchedFolders() const { return watched_.size(); }

 private:
  std::vector<CharacterFile> files_;
  // For each file, its realm folder (an index into realms_, or none when
  // that could not be opened) and its path below it.
  std::vector<std::pair<std::optional<size_t>, std::string>> below_realm_;
  std::vector<platform::Folder> realms_;
  // Each watched folder with its status at the listing (none: missing).
  std::vector<std::pair<std::string, std::optional<platform::FileStatus>>> watched_;
};

}  // namespace kv::wow
