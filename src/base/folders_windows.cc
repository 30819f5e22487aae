#include <windows.h>

#include "base/folders.h"
#include "base/wide_text.h"

namespace kv {
namespace {

std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') &&
         !(path.size() == 3 && path[1] == ':')) {
    path.pop_back();
  }
  return path;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// Windows folders inherit their access rights from their parent; `mode`
// has no meaning there.
Status MakeFolders(const std::string& given, unsigned /*mode*/) {
  const std::string path = WithoutTrailingSeparators(given);
  auto wide = SystemPath(path);
  if (!wide) return wide.error();
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? Ok()
                                                   : Status(WindowsPathError("mkdir", path, ERROR_DIRECTORY));
  }
  const size_t sep = path.find_last_of("/\\");
  // Stop at a drive's root ("C:\") and at the top of a share.
  if (sep != std::string::npos && sep > 0 && !(sep == 2 && path[1] == ':')) {
    if (auto made = MakeFolders(path.substr(0, sep), 0); !made) return made;
  }
  if (!::CreateDirectoryW(wide->c_str(), nullptr)) {
    const DWORD code = ::GetLastError();
    // Made by someone else in the meantime: just as good.
    if (code == ERROR_ALREADY_EXISTS && IsFolder(*wide)) return Ok();
    return WindowsPathError("mkdir", path, code);
  }
  return Ok();
}

}  // namespace kv
