#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "app/console_log.h"

namespace kv::app {
namespace {

using namespace std::chrono_literals;

// An anonymous pipe, as a program started with its output redirected has;
// the writing end as a C runtime descriptor.
struct Pipe {
  Pipe() {
    EXPECT_TRUE(::CreatePipe(&read_end, &write_end, nullptr, 4096));
    write_fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_WRONLY);
  }
  ~Pipe() {
    ::_close(write_fd);  // closes write_end too
    ::CloseHandle(read_end);
  }
  // Reads what the pipe holds now.
  std::string Drain() const {
    std::string out;
    char buffer[65536];
    for (DWORD ready = 0; ::PeekNamedPipe(read_end, nullptr, 0, nullptr, &ready, nullptr) && ready > 0;) {
      DWORD n = 0;
      if (!::ReadFile(read_end, buffer, std::min<DWORD>(ready, sizeof buffer), &n, nullptr) || n == 0) break;
      out.append(buffer, n);
    }
    return out;
  }
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  int write_fd = -1;
};

TEST(ConsoleLogWindowsTest, APipeNobodyReadsNeverHoldsUpTheProgram) {
  Pipe pipe;
  const std::string padding(90, '.');
  std::string printed;
  const auto start = std::chrono::steady_clock::now();
  {
    ConsoleLog console(pipe.write_fd);
    for (int i = 0; i < 3000; ++i) console.Print(fmt::format("{:04} {}\n", i, padding));
    std::this_thread::sleep_for(300ms);
    printed = pipe.Drain();
    // Reading lets the rest out: the newest lines, after a note.
    for (int i = 0; i < 200 && printed.find("2999 ") == std::string::npos; ++i) {
      std::this_thread::sleep_for(20ms);
      printed += pipe.Drain();
    }
    for (int i = 0; i < 2000; ++i) console.Print(std::string(100, 'x') + "\n");
  }  // goes away while the pipe is full again
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_NE(printed.find(" activity lines were not printed)\n"), std::string::npos);
  EXPECT_NE(printed.find("2999 " + padding + "\n"), std::string::npos);
}

TEST(ConsoleLogWindowsTest, NoStandardOutputPrintsNothing) {
  const HANDLE saved = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(::SetStdHandle(STD_OUTPUT_HANDLE, nullptr));
  {
    ConsoleLog console;  // standard output, which a window program started from Explorer lacks
    console.Print("nobody sees this\n");
  }
  ::SetStdHandle(STD_OUTPUT_HANDLE, saved);
}

}  // namespace
}  // namespace kv::app
