#include "platform/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/child_output.h"

extern char** environ;

namespace kv::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxOutput = 4096;

// Spawn settings shared by every child: its own session, no blocked
// signals, default handling for the ones this process catches or ignores,
// and no descriptor above standard error.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attr_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGCHLD, SIGHUP}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }

  Result<pid_t> Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    if (argv.empty()) return Error("nothing to start");
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    for (const auto& e : extra_env) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions_, &attr_, args.data(), env.data());
    if (rc != 0) return Error("can't start " + argv[0] + ": " + std::strerror(rc));
    return pid;
  }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
};

int StatusCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 255;
}

}  // namespace

Result<ChildProgram> ChildProgram::Start(const std::vector<std::string>& argv,
                                         const std::vector<std::string>& extra_env) {
  SpawnSetup setup;
  auto pid = setup.Spawn(argv, extra_env);
  if (!pid) return pid.error();
  return ChildProgram(*pid);
}

std::optional<int> ChildProgram::Wait(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  while (!status_) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = StatusCode(status);
    } else if (done < 0 && errno != EINTR) {
      status_ = 255;  // not ours to wait for any more
    } else if (Clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return status_;
}

void ChildProgram::Kill() {
  if (status_) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = StatusCode(status);
}

Result<std::string> RunForOutput(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return Error(std::string("pipe: ") + std::strerror(errno));
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(setup.actions(), out[1], 1);
  posix_spawn_file_actions_addopen(setup.actions(), 2, "/dev/null", O_WRONLY, 0);
  auto pid = setup.Spawn(argv, {});
  ::close(out[1]);
  if (!pid) {
    ::close(out[0]);
    return pid.error();
  }
  ChildProgram child(*pid);
  std::string output;
  const auto deadline = Clock::now() + wait;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd ready{out[0], POLLIN, 0};
    const int n = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    char buffer[1024];
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended = true;
    } else if (output.size() < kMaxOutput) {
      output.append(buffer, std::min(static_cast<size_t>(got), kMaxOutput - output.size()));
    }
  }
  ::close(out[0]);
  return OutputOnceEnded(child, argv[0], deadline, std::move(output));
}

}  // namespace kv::platform
