// Glob: the paths below a folder that match a pattern of folder levels, the
// way Go's filepath.Glob matches "a/*/b". Only reads the file system; safe
// from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::wow {

// Paths under `base` matching `levels`, one level each: "*" is any single
// entry name, anything else a literal name. Sorted level by level, so the
// result is in ascending order of the names at each level. Folders that
// cannot be listed count as empty.
std::vector<std::string> Glob(const std::string& base, const std::vector<std::string_view>& levels);

}  // namespace kv::wow
