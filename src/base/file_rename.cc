/*
 * POSIX versions: std::rename replaces the target, and only stat failing with ENOENT counts as
 * missing, so a permission error counts as present.
 */
#include "base/file_rename.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "base/atomic_file.h"

namespace kv {

Status RenameFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return PathError("rename", from, errno);
  return Ok();
}

bool IsMissing(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace kv
