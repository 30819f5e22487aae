// For the program file tests: staging a file with given bytes, reading a
// file back (or why it can't be), and the names in a folder. Test code
// only; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "update/program_file.h"

namespace kv::update::testing {

// A finished staged file beside `program` holding `bytes`.
StagedFile Stage(const std::string& program, std::string_view bytes);
// The file's contents, or "<" and the error's text ">".
std::string ReadOrWhy(const std::string& path);
// The names in `folder`, sorted; none when it can't be listed.
std::vector<std::string> FolderNames(const std::string& folder);

}  // namespace kv::update::testing
