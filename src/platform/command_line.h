// A Windows command line made from separate arguments, quoted so that the
// started program's C runtime (CommandLineToArgvW) splits it back into the
// same arguments. Windows builds only; pure functions, safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace kv::platform {

// One argument, quoted only when it must be (empty, or holding a blank, a
// tab or a double quote).
std::wstring QuoteArgument(const std::wstring& argument);
// The arguments joined by blanks, each quoted as needed.
std::wstring JoinCommandLine(const std::vector<std::wstring>& arguments);

}  // namespace kv::platform
