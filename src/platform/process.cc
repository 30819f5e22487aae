#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/memory.h"
#include "platform/output_line.h"

namespace kv::platform {
namespace {

// In a child about to run another program: the signal settings this
// process made for itself go back to their defaults.
void ResetSignals() {
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

Status StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return Error("nothing to start");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The grandchild reports a failed exec through this pipe; a successful exec
  // closes it.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return Error(std::string("pipe: ") + std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return Error(std::string("fork: ") + std::strerror(err));
  }
  if (child == 0) {
    // Fork twice so that the program is adopted by init and never lingers
    // as our zombie.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      ResetSignals();
      ::execvp(args[0], args.data());
      const int err = errno;
      (void)!::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int exec_error = 0;
  ssize_t n;
  while ((n = ::read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == sizeof exec_error) {
    return Error("exec: " + argv[0] + ": " + std::strerror(exec_error));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Error("fork: can't start " + argv[0]);
  return Ok();
}

namespace {

constexpr size_t kMaxOpenerOutput = 4096;

// What the opener's keeper process reports through its pipe.
struct KeeperReport {
  enum Kind : int { kExited, kSignalled, kStillRunning, kExecFailed } kind;
  int value;  // exit status, signal number or errno
};

// Runs in the forked keeper, so it uses only calls that are safe after fork
// in a threaded program. Starts the opener and waits for it up to `wait`.
[[noreturn]] void KeepOpener(char* const* args, int output, int report, std::chrono::milliseconds wait) {
  ::setsid();
  int exec_error[2];
  KeeperReport result{KeeperReport::kExecFailed, 0};
  if (::pipe2(exec_error, O_CLOEXEC) != 0) {
    result.value = errno;
    (void)!::write(report, &result, sizeof result);
    ::_exit(0);
  }
  const pid_t opener = ::fork();
  if (opener == 0) {
    const int null_input = ::open("/dev/null", O_RDONLY);
    if (null_input >= 0) ::dup2(null_input, 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    ResetSignals();
    ::execvp(args[0], args);
    const int err = errno;
    (void)!::write(exec_error[1], &err, sizeof err);
    ::_exit(127);
  }
  ::close(exec_error[1]);
  if (opener < 0) {
    result.value = errno;
  } else {
    int err = 0;
    if (::read(exec_error[0], &err, sizeof err) == sizeof err) {
      result.value = err;
      (void)::waitpid(opener, nullptr, 0);
    } else {
      const timespec tick{0, 10 * 1000 * 1000};
      int status = 0;
      result = {KeeperReport::kStillRunning, 0};
      for (auto left = wait.count(); left >= 0; left -= 10) {
        const pid_t done = ::waitpid(opener, &status, WNOHANG);
        if (done == opener) {
          result = WIFEXITED(status) ? KeeperReport{KeeperReport::kExited, WEXITSTATUS(status)}
                                     : KeeperReport{KeeperReport::kSignalled, WTERMSIG(status)};
          break;
        }
        ::nanosleep(&tick, nullptr);
      }
    }
  }
  (void)!::write(report, &result, sizeof result);
  // A still-running opener is adopted by init once the keeper is gone.
  ::_exit(0);
}

// The captured output as one line: blank runs folded, at most the cap.
std::string ReadOutput(int fd) {
  std::string text(kMaxOpenerOutput, '\0');
  const ssize_t n = ::pread(fd, text.data(), text.size(), 0);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return OutputLine(text);
}

}  // namespace

OpenOutcome RunOpener(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  OpenOutcome outcome;
  if (argv.empty()) {
    outcome.status = Error("nothing to start");
    return outcome;
  }
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The output goes to an anonymous file rather than a pipe, so an opener
  // that keeps running never blocks on a pipe nobody reads.
  const int output = ::memfd_create("opener-output", MFD_CLOEXEC);
  if (output < 0) {
    outcome.status = Error(std::string("memfd_create: ") + std::strerror(errno));
    return outcome;
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    outcome.status = Error(std::string("pipe: ") + std::strerror(errno));
    ::close(output);
    return outcome;
  }
  const pid_t keeper = ::fork();
  if (keeper == 0) {
    ::close(report[0]);
    KeepOpener(args.data(), output, report[1], wait);
  }
  ::close(report[1]);
  KeeperReport result{KeeperReport::kExecFailed, ECHILD};
  if (keeper < 0) {
    result.value = errno;
  } else {
    ssize_t n;
    while ((n = ::read(report[0], &result, sizeof result)) < 0 && errno == EINTR) {
    }
    if (n != sizeof result) result = {KeeperReport::kExecFailed, ECHILD};
    while (::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  ::close(report[0]);
  outcome.output = ReadOutput(output);
  ::close(output);

  switch (result.kind) {
    case KeeperReport::kExited:
      if (result.value != 0) outcome.status = Error(fmt::format("{} exited with status {}", argv[0], result.value));
      break;
    case KeeperReport::kSignalled:
      outcome.status = Error(fmt::format("{} was ended by signal {}", argv[0], result.value));
      break;
    case KeeperReport::kStillRunning:
      outcome.still_running = true;
      break;
    case KeeperReport::kExecFailed:
      outcome.status = Error("exec: " + argv[0] + ": " + std::strerror(result.value));
      break;
  }
  return outcome;
}

void PrepareProcess() {
  LimitAllocatorArenas();
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &files);
  }
  ::signal(SIGPIPE, SIG_IGN);
}

void LetRunningCopyTakeFocus() {}

void PrintToParentConsole() {}

OpenOutcome OpenBrowser(const std::string& url) {
  return RunOpener({"xdg-open", url}, std::chrono::seconds(3));
}

void UnsetEnvironmentVariable(const char* name) { ::unsetenv(name); }

}  // namespace kv::platform
