/*
 * Starts a program through posix_spawn with its standard output and error sent into two pipes, and
 * keeps the read ends non-blocking so that Drain can append whatever has arrived to out_ and err_
 * without waiting. Wait polls waitpid every 10 ms while draining and records the exit code once it
 * is seen. The destructor kills and reaps the child only when no exit code was recorded.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace kv::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env) {
  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  // posix_spawn takes args[0] as a path and does no PATH search, and the child gets only `env`
  // with nothing inherited.
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    throw std::runtime_error("can't start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends so that the pipes can reach end of file once the child's
  // copies close.
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
  // Non-blocking reads let Drain's loop stop on -1 when a pipe is empty, just as it stops on 0 at
  // end of file.
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  // exit_code_ is set only by Wait, so a child that was never seen to exit is killed and then
  // reaped.
  if (!exit_code_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(out_fd_);
  close(err_fd_);
}

void ChildProcess::Drain() {
  char buf[4096];
  for (auto [fd, text] : {std::pair{out_fd_, &out_}, std::pair{err_fd_, &err_}}) {
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text->append(buf, static_cast<size_t>(n));
  }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!exit_code_) {
    Drain();
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // A child killed by SIGKILL (9) reports 128 + 9 = 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // The limit is checked after waitpid, so a zero limit still polls once.
    if (std::chrono::steady_clock::now() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The last Drain picks up output written just before the exit. When exit_code_ was already set,
  // the loop is skipped and the stored code is returned.
  Drain();
  return exit_code_;
}

void ChildProcess::Signal(int signal) { kill(pid_, signal); }

std::string ChildProcess::Stdout() {
  Drain();
  return out_;
}

std::string ChildProcess::Stderr() {
  Drain();
  return err_;
}

}  // namespace kv::testing
