// ConsoleLog: prints the activity log's lines to standard output from a
// thread of its own, so a paused terminal or a pipe nobody reads never holds
// up the program. While output is stuck, at most kMaxWaiting lines wait;
// older ones are dropped and a note says how many. Safe from any thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace kv::app {

class ConsoleLog {
 public:
  static constexpr size_t kMaxWaiting = 1000;

  explicit ConsoleLog(int fd = 1);
  // Prints what is waiting while the output takes it, then stops.
  ~ConsoleLog();
  ConsoleLog(const ConsoleLog&) = delete;
  ConsoleLog& operator=(const ConsoleLog&) = delete;

  // Queues `text` (a whole line, with its newline).
  void Print(std::string text);

 private:
  void Run(std::stop_token stop);
  // Writes `text` whenever the output can take it; false when it stayed
  // stuck while stopping.
  bool Write(const std::string& text, const std::stop_token& stop);

  const int fd_;
  std::mutex mu_;  // guards waiting_ and dropped_
  std::condition_variable_any wake_;
  std::deque<std::string> waiting_;
  size_t dropped_ = 0;
  std::jthread printer_;  // last: stops before the members above go
};

}  // namespace kv::app
