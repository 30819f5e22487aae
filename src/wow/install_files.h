// The file-system calls an addon install makes: looking at an entry without
// reading it, making folders, writing a new file, renaming an entry. One
// file per system (install_files.cc, install_files_windows.cc); paths are
// UTF-8 spelled with '/'. Safe from any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kv::wow {

struct EntryFacts {
  bool folder = false;
  bool regular_file = false;
  std::chrono::system_clock::time_point modified;
  // Permission bits (0777); on Windows 0644, or 0444 for a read-only file.
  unsigned mode = 0;
};

enum class Links { kFollow, kKeep };

// What is at `path`; nothing when there is no entry or it cannot be read.
// With Links::kKeep a link is an entry of its own, dangling or not.
std::optional<EntryFacts> LookAt(const std::string& path, Links links);

// Whether anything is at `path`, a dangling link included.
inline bool EntryExists(const std::string& path) { return LookAt(path, Links::kKeep).has_value(); }

// Creates `path` and its missing parents, as Go's os.MkdirAll. A link to a
// folder counts as a folder.
Status MakeFolderTree(const std::string& path);

// Creates the folder `path`: true when made, false when something is there
// already.
Result<bool> MakeNewFolder(const std::string& path);

// Writes a file that must not exist yet, flushed to disk so that a folder
// swap never puts half-written files in place.
Status WriteNewFile(const std::string& path, std::string_view data);

// Renames a file or folder to a name that is free. On Windows a folder
// whose files another program holds is tried again for up to 2 seconds
// (virus scanners and indexers let go soon) before the error is returned.
Status RenameEntry(const std::string& from, const std::string& to);

}  // namespace kv::wow
