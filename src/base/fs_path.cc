/*
 * Passes program paths to and from std::filesystem byte for byte.
 */
#include "base/fs_path.h"

namespace kv {

std::filesystem::path FsPath(std::string_view utf8_path) { return std::filesystem::path(utf8_path); }

std::string Utf8Path(const std::filesystem::path& path) { return path.string(); }

}  // namespace kv
