#include "app/console_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

namespace kv::app {
namespace {

using namespace std::chrono_literals;

// Reads what the pipe holds now.
std::string Drain(int fd) {
  std::string out;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  return out;
}

TEST(ConsoleLogTest, AStuckOutputNeverHoldsUpTheCaller) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_NONBLOCK), 0);
  // The writing end blocks like a real standard output would.
  ::fcntl(pipe_fds[1], F_SETFL, 0);
  const std::string padding(90, '.');
  std::string printed;
  {
    ConsoleLog console(pipe_fds[1]);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) console.Print(fmt::format("{:04} {}\n", i, padding));
    // Nobody reads: far more than the pipe holds, yet every call returned.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    std::this_thread::sleep_for(200ms);
    printed = Drain(pipe_fds[0]);
    // Reading again lets the rest out: the newest lines, after a note.
    for (int i = 0; i < 100 && printed.find("2999 ") == std::string::npos; ++i) {
      std::this_thread::sleep_for(20ms);
      printed += Drain(pipe_fds[0]);
    }
  }
  EXPECT_NE(printed.find(" activity lines were not printed)\n"), std::string::npos);
  EXPECT_NE(printed.find("2999 " + padding + "\n"), std::string::npos);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

TEST(ConsoleLogTest, GoesAwayPromptlyWhileTheOutputIsStuck) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const auto start = std::chrono::steady_clock::now();
  {
    ConsoleLog console(pipe_fds[1]);
    for (int i = 0; i < 2000; ++i) console.Print(std::string(100, 'x') + "\n");
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace kv::app
