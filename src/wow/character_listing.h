// CharacterListing: a flavour's character files as last listed, together
// with the folders whose change could add or remove one (the account tree
// down to the realms, and the folders of characters that have no file yet).
// Listing walks the whole tree; telling whether it is still right costs one
// file-status call per watched folder. A plain value; Stale() only reads the
// disk.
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
  // Whether a watched folder appeared, went or changed since the listing.
  bool Stale() const;
  size_t WatchedFolders() const { return watched_.size(); }

 private:
  std::vector<CharacterFile> files_;
  // Each watched folder with its status at the listing (none: missing).
  std::vector<std::pair<std::string, std::optional<platform::FileStatus>>> watched_;
};

}  // namespace kv::wow
