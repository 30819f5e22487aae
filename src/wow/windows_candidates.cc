/*
 * Builds the ordered list of folders in which to look for the game on Windows, from registry
 * answers first and then fixed folders on each drive.
 */
#include "wow/windows_candidates.h"

#include <algorithm>

#include "wow/candidates.h"
#include "wow/file_path.h"
#include "wow/install.h"

namespace kv::wow {

std::vector<std::string> RegistryRoots(const InstallPathLookup& install_path) {
  std::vector<std::string> roots;
  for (std::string_view key : kInstallKeys) {
    std::string path = install_path(key).value_or("");
    if (path.empty()) continue;
    std::replace(path.begin(), path.end(), '\\', '/');
    path = CleanPath(path);
    if (LooksLikeFlavorName(BaseName(path))) path = DirName(path);
    roots.push_back(std::move(path));
  }
  return roots;
}

std::vector<std::string> WindowsCandidateRoots(const std::vector<std::string>& registry_roots) {
  // Registry roots keep their place ahead of every fixed folder, and drives form the outer loop,
  // so all folders on C come before any on D.
  std::vector<std::string> roots = registry_roots;
  for (const char drive : std::string_view("CDEFGH")) {
    for (std::string_view folder : kInstallFolders) roots.push_back(std::string(1, drive) + ":/" + std::string(folder));
  }
  return roots;
}

}  // namespace kv::wow
