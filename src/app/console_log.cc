#include "app/console_log.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

namespace kv::app {
namespace {

// At most this much per write, so that a write the output said it can take
// never blocks.
constexpr size_t kPiece = 512;
constexpr int kPollMs = 100;

}  // namespace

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

bool ConsoleLog::Write(const std::string& text, const std::stop_token& stop) {
  size_t done = 0;
  while (done < text.size()) {
    pollfd ready{fd_, POLLOUT, 0};
    const int n = ::poll(&ready, 1, kPollMs);
    if (n == 0) {
      if (stop.stop_requested()) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (ready.revents & (POLLERR | POLLNVAL | POLLHUP))) return true;  // output gone: drop the line
    const ssize_t wrote = ::write(fd_, text.data() + done, std::min(kPiece, text.size() - done));
    if (wrote < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return true;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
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
