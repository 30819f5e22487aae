// How the running copy of the program was installed, which decides how it
// is updated: in place (a folder the player owns), by the package manager,
// or not at all (a build folder). Stateless; safe from any thread.
#pragma once

#include <string>

namespace kv::platform {

enum class InstallKind {
  kOwnFolder,    // a folder the player can write to: the program updates itself
  kPackage,      // installed by the system's package manager
  kBuildFolder,  // runs from a CMake build folder: never updates itself
};

// The JSON name of the kind: "folder", "package" or "build".
const char* InstallKindName(InstallKind kind);

struct InstallKindSources {
  // Where dpkg lists each package's files, one file per package.
  std::string dpkg_info = "/var/lib/dpkg/info";
  // The package this program ships in.
  std::string package = "korvel-companion";
};

// The kind of the program at `program_path` (absolute, links followed): a
// build folder when a folder above it holds CMakeCache.txt; a package when
// dpkg lists the path as its package's, or it lies under /usr/ or /opt/ in
// a folder this user cannot write to; else its own folder. An empty path
// (the program's file unknown) counts as a package: nothing to replace.
InstallKind InstallKindOf(const std::string& program_path, const InstallKindSources& sources = {});

}  // namespace kv::platform
