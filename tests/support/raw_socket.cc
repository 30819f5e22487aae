/*
 * Wraps one blocking TCP socket to the loopback address. The constructor connects at once and
 * records whether that worked, and Send writes everything. Receive and ClosedWithin poll in 20 ms
 * slices so that their deadlines are checked between reads.
 */
#include "support/raw_socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::testing {

RawSocket::RawSocket(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With no listener on `port` the connect fails and connected() is false; the destructor still
  // closes the descriptor.
  connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

RawSocket::~RawSocket() { ::close(fd_); }

bool RawSocket::Send(std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test process.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string RawSocket::Receive(std::chrono::milliseconds limit, std::string_view enough) {
  std::string out;
  const auto end = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  // `enough` is searched for in all bytes so far, so a marker split across two reads is still
  // found.
  while (std::chrono::steady_clock::now() < end && (enough.empty() || out.find(enough) == std::string::npos)) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 20) <= 0) continue;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    // recv returning 0 means the peer closed; the bytes that came before are still returned.
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  return out;
}

bool RawSocket::ClosedWithin(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < end) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 20) <= 0) continue;
    // Any data that arrives is read and discarded; only end of stream or an error counts as
    // closed.
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
  return false;
}

}  // namespace kv::testing
