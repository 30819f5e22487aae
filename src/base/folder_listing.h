// Listing and removing folders with UTF-8 paths: the entries of one folder
// with what each is (links not followed), and removing a whole tree. One
// file per system: on Windows the listing goes through FindFirstFileExW,
// which takes long paths, where mingw's std::filesystem does not.
// Safe from any thread.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace kv {

struct FolderEntry {
  enum class Kind { kFile, kFolder, kLink, kOther };
  std::string name;
  Kind kind = Kind::kOther;
};

// The entries of `path` but "." and "..", in the system's order. An error
// when the folder cannot be opened; an entry that cannot be read ends the
// listing with what was read so far.
Result<std::vector<FolderEntry>> ListFolder(const std::string& path);

// Removes `path` and everything below it; links are removed, never
// followed. Nothing at `path` is no error. Whatever cannot be removed
// stays, and the error ("remove PATH: reason") names the first such.
Status RemoveTree(const std::string& path);

}  // namespace kv
