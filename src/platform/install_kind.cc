/*
 * Decides on Linux how the program was installed, with rules tried in order. A CMakeCache.txt in
 * any folder above the program makes it a build folder. Otherwise an exact line in the package's
 * dpkg list, or a folder this user cannot write under /usr/ or /opt/, makes it a package, and
 * anything else is a folder of its own.
 */
#include "platform/install_kind.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace kv::platform {
namespace {

namespace fs = std::filesystem;

bool InBuildFolder(const fs::path& program) {
  std::error_code ec;
  for (fs::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    // The error_code overload keeps an unreadable folder from throwing; such a folder counts as
    // having no cache file.
    if (fs::exists(folder / "CMakeCache.txt", ec)) return true;
    // At the root, parent_path returns the root again, so without this check the loop would never
    // end.
    if (folder == folder.root_path()) break;
  }
  return false;
}

bool ListedByDpkg(const std::string& program_path, const InstallKindSources& sources) {
  std::ifstream list(sources.dpkg_info + "/" + sources.package + ".list");
  // A list that cannot be opened yields no lines, so a missing list means the path is not listed.
  for (std::string line; std::getline(list, line);) {
    if (line == program_path) return true;
  }
  return false;
}

bool SystemFolder(const fs::path& program) {
  const std::string text = program.string();
  if (!text.starts_with("/usr/") && !text.starts_with("/opt/")) return false;
  // A nonzero result from access means this user may not write there.
  return ::access(program.parent_path().c_str(), W_OK) != 0;
}

}  // namespace

InstallKind InstallKindOf(const std::string& program_path, const InstallKindSources& sources) {
  if (program_path.empty()) return InstallKind::kPackage;
  const fs::path program(program_path);
  if (InBuildFolder(program)) return InstallKind::kBuildFolder;
  if (ListedByDpkg(program_path, sources) || SystemFolder(program)) return InstallKind::kPackage;
  return InstallKind::kOwnFolder;
}

}  // namespace kv::platform
