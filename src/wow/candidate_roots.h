// Where this computer's game installations are looked for: on Linux the
// usual install folders on the drives of this user's Wine prefixes, on
// Windows the registry's install folder, then the usual folders on drives C
// to H. Reads the file system (and the registry); safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace kv::wow {

// The folders to inspect, in order; some may not exist.
std::vector<std::string> CandidateRoots();

}  // namespace kv::wow
