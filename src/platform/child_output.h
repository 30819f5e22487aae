// The end of RunForOutput, the same on every system: what a child printed
// once it has ended well, else why not. Internal to platform's child
// programs; works on the caller's ChildProgram, on the caller's thread.
#pragma once

#include <chrono>
#include <string>

#include "base/result.h"
#include "platform/child_program.h"

namespace kv::platform {

// Waits for `child` until `deadline` (killing it then); `output` when it
// ended with status 0, else an error naming `name`.
Result<std::string> OutputOnceEnded(ChildProgram& child, const std::string& name,
                                    std::chrono::steady_clock::time_point deadline, std::string output);

}  // namespace kv::platform
