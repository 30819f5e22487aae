#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::platform {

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

Status OpenBrowser(const std::string& url) { return StartDetached({"xdg-open", url}); }

}  // namespace kv::platform
