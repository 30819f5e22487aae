#include "base/fs_path.h"

namespace kv {

std::filesystem::path FsPath(std::string_view utf8_path) { return std::filesystem::path(utf8_path); }

}  // namespace kv
