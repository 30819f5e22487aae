/*
 * Creates a folder and its missing parents with POSIX stat and mkdir, leaving any folder that
 * already exists as it is.
 */
#include "base/folders.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/atomic_file.h"

namespace kv {
namespace {

// Turns "x/a/b/" into "x/a/b" but leaves "/" alone.
std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Status MakeFolders(const std::string& given, unsigned mode) {
  const std::string path = WithoutTrailingSlashes(given);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? Ok() : Status(PathError("mkdir", path, ENOTDIR));
  }
  // Parents come first: "x/a/b" recurses on "x/a", then "x"; slash > 0 stops "/a" from recursing
  // on an empty path.
  if (const size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0) {
    if (auto made = MakeFolders(path.substr(0, slash), mode); !made) return made;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    const int err = errno;
    // Made by someone else in the meantime: just as good.
    if (err == EEXIST && IsFolder(path)) return Ok();
    return PathError("mkdir", path, err);
  }
  return Ok();
}

}  // namespace kv
