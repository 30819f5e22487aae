// Renaming one file over another and telling a missing file from one that
// cannot be read, with UTF-8 paths. One file per system (file_rename.cc,
// file_rename_windows.cc). Safe from any thread.
#pragma once

#include <string>

#include "base/result.h"

namespace kv {

// Renames `from` to `to`, replacing a file there; "rename FROM: reason".
Status RenameFile(const std::string& from, const std::string& to);

// True only when nothing is at `path` (not for a file that cannot be read).
bool IsMissing(const std::string& path);

}  // namespace kv
