#include <filesystem>

#include "base/fs_path.h"
#include "platform/install_kind.h"

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

bool InBuildFolder(const std::string& program_path) {
  std::error_code ec;
  const fs::path program = FsPath(program_path);
  for (fs::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    if (fs::exists(folder / "CMakeCache.txt", ec)) return true;
    if (folder == folder.root_path()) break;
  }
  return false;
}

}  // namespace

// Windows has no package manager installing this program: a copy outside a
// build folder lives in a folder of its own (a per-user install is one the
// player can write to), so it updates itself.
InstallKind InstallKindOf(const std::string& program_path, const InstallKindSources&) {
  if (program_path.empty()) return InstallKind::kPackage;
  if (InBuildFolder(program_path)) return InstallKind::kBuildFolder;
  return InstallKind::kOwnFolder;
}

}  // namespace kv::platform
