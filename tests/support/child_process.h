// ChildProcess: runs a program with its own environment, collecting its
// standard output and error, for tests of the real binary. The process is
// killed if it is still running when the object goes away.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kv::testing {

class ChildProcess {
 public:
  // Starts `argv` with exactly `env` as its environment.
  ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
  ~ChildProcess();

  // Waits up to `limit` for the exit code; nullopt when still running.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  void Signal(int signal);
  // What the process wrote so far.
  std::string Stdout();
  std::string Stderr();

 private:
  void Drain();
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_, err_;
  std::optional<int> exit_code_;
};

}  // namespace kv::testing
