// The activity log's queue and printing thread, the same on every system;
// console_log.cc and console_log_windows.cc write to the output.
#include "app/console_log.h"

#include <fmt/format.h>

namespace kv::app {

ConsoleLog::ConsoleLog(int fd) : fd_(fd), printer_([this](std::stop_token stop) { Run(stop); }) {}

ConsoleLog::~ConsoleLog() {
  printer_.request_stop();
  wake_.notify_all();
}

void ConsoleLog::Print(std::string text) {
  {
    std::scoped_lock lock(mu_);
    waiting_.push_back(std::move(text));
    if (waiting_.size() > kMaxWaiting) {
      waiting_.pop_front();
      ++dropped_;
    }
  }
  wake_.notify_one();
}

void ConsoleLog::Run(std::stop_token stop) {
  for (;;) {
    std::string text;
    {
      std::unique_lock lock(mu_);
      wake_.wait(lock, stop, [this] { return !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping with nothing left
      if (dropped_ > 0) {
        text = fmt::format("({} activity lines were not printed)\n", dropped_);
        dropped_ = 0;
      } else {
        text = std::move(waiting_.front());
        waiting_.pop_front();
      }
    }
    if (!Write(text, stop)) return;
  }
}

}  // namespace kv::app
