#include "base/fs_path.h"
#include "base/wide_text.h"

#include <algorithm>

namespace kv {

// A path that is not UTF-8 becomes one no file has, so lookups fail
// instead of finding another file.
std::filesystem::path FsPath(std::string_view utf8_path) {
  auto wide = SystemPath(utf8_path);
  return wide ? std::filesystem::path(*wide) : std::filesystem::path(L"\\\\?\\invalid\\path");
}

std::string Utf8Path(const std::filesystem::path& path) {
  std::string utf8 = ProgramPath(path.native());
  std::replace(utf8.begin(), utf8.end(), '\\', '/');
  return utf8;
}

}  // namespace kv
