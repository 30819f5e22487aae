// Programs this process starts as its children: each inherits nothing of it
// but standard input, output and error (every other descriptor is closed in
// the child) and starts with default signal handling in a session of its
// own. A ChildProgram belongs to one thread; RunForOutput is safe from any.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace kv::platform {

class ChildProgram {
 public:
  // Starts `argv[0]` (a path, or a name looked up in PATH) with the
  // arguments; `extra_env` ("NAME=value") is added to this process's
  // environment for it.
  static Result<ChildProgram> Start(const std::vector<std::string>& argv,
                                    const std::vector<std::string>& extra_env = {});

  // Its exit status once it has ended within `wait` (128 + the signal's
  // number when a signal ended it); nothing while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds wait);
  // Ends it at once and collects it.
  void Kill();
  pid_t pid() const { return pid_; }

 private:
  explicit ChildProgram(pid_t pid) : pid_(pid) {}
  friend Result<std::string> RunForOutput(const std::vector<std::string>&, std::chrono::milliseconds);
  pid_t pid_;
  std::optional<int> status_;
#ifdef _WIN32
  std::shared_ptr<void> process_;  // its process handle, closed with the last copy
#endif
};

// Runs `argv` and returns what it printed on standard output (at most
// 4 KiB); an error when it cannot start, ends with a status other than 0,
// or has not ended within `wait` (it is then killed).
Result<std::string> RunForOutput(const std::vector<std::string>& argv, std::chrono::milliseconds wait);

}  // namespace kv::platform
