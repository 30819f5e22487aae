/*
 * Each registry key RegistryRoots asks about is read for its InstallPath value under the local
 * machine hive, and WindowsCandidateRoots builds the folder list.
 */
#include "platform/registry.h"
#include "wow/candidate_roots.h"
#include "wow/windows_candidates.h"

namespace kv::wow {

std::vector<std::string> CandidateRoots() {
  return WindowsCandidateRoots(RegistryRoots([](std::string_view key) {
    return platform::ReadRegistryString(platform::RegistryHive::kLocalMachine, key, "InstallPath");
  }));
}

}  // namespace kv::wow
