/*
 * Searches the Wine prefixes below the user's home; no home folder, no candidates.
 */
#include "wow/candidate_roots.h"

#include "platform/paths.h"
#include "wow/candidates.h"

namespace kv::wow {

std::vector<std::string> CandidateRoots() {
  auto home = platform::HomeDir();
  if (!home.ok() || home->empty()) return {};
  return CandidateRoots(*home);
}

}  // namespace kv::wow
