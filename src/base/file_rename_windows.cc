/*
 * Windows versions that convert UTF-8 paths to wide system paths first; a path that cannot be
 * converted fails the rename and is not reported as missing.
 */
#include <windows.h>

#include "base/file_rename.h"
#include "base/wide_text.h"

namespace kv {

Status RenameFile(const std::string& from, const std::string& to) {
  auto wide_from = SystemPath(from);
  if (!wide_from) return wide_from.error();
  auto wide_to = SystemPath(to);
  if (!wide_to) return wide_to.error();
  // MOVEFILE_WRITE_THROUGH makes the call return only once the move has been flushed to disk.
  if (!::MoveFileExW(wide_from->c_str(), wide_to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return WindowsPathError("rename", from, ::GetLastError());
  }
  return Ok();
}

bool IsMissing(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return false;
  if (::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD code = ::GetLastError();
  // A missing parent folder also means nothing is at the path, so both codes count.
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

}  // namespace kv
