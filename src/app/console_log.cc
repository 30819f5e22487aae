#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/console_log.h"

namespace kv::app {
namespace {

// At most this much per write, so that a write the output said it can take
// never blocks.
constexpr size_t kPiece = 512;
constexpr int kPollMs = 100;

}  // namespace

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

}  // namespace kv::app
