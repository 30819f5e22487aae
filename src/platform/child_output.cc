#include "platform/child_output.h"

#include <algorithm>

namespace kv::platform {

Result<std::string> OutputOnceEnded(ChildProgram& child, const std::string& name,
                                    std::chrono::steady_clock::time_point deadline, std::string output) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const auto status = child.Wait(std::max(left, std::chrono::milliseconds(0)));
  if (!status) {
    child.Kill();
    return Error(name + " did not finish in time");
  }
  if (*status != 0) return Error(name + " ended with status " + std::to_string(*status));
  return output;
}

}  // namespace kv::platform
