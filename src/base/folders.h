// Making folders without touching the ones that exist: a folder the program
// creates gets the mode its caller asks for, one that is already there keeps
// its own (it may be shared, such as the temporary folder). Safe from any
// thread.
#pragma once

#include <string>

#include "base/result.h"

namespace kv {

// Creates `path` and every missing folder above it with `mode` (less the
// process's umask, as mkdir applies it). Succeeds when `path` already is a
// folder; fails as "mkdir PATH: reason" otherwise.
Status MakeFolders(const std::string& path, unsigned mode);

}  // namespace kv
