// A started program's captured output as one line for the log: runs of
// blanks and line ends folded into one blank, none at either end. Pure
// function, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kv::platform {

std::string OutputLine(std::string_view output);

}  // namespace kv::platform
