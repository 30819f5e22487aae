/*
 * Implements the socket helpers on POSIX. Each one casts the handle to a descriptor and asks poll
 * or getsockname.
 */
#include "platform/socket.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kv::platform {

bool PeerHungUp(std::intptr_t socket) {
  // A zero timeout makes this a check that never blocks. POLLRDHUP reports the peer's shutdown
  // even while its data is still unread.
  pollfd watched{.fd = static_cast<int>(socket), .events = POLLRDHUP, .revents = 0};
  // POLLHUP and POLLERR are reported in revents even though they were not requested.
  return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void CloseSocket(std::intptr_t socket) { ::close(static_cast<int>(socket)); }

bool IsIPv6Socket(std::intptr_t socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return ::getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_INET6;
}

int LocalPort(std::intptr_t socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  // A failed getsockname gives 0.
  if (::getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  // The port is read from the structure that matches the family and converted from network byte
  // order. Any family other than IPv6 is read as IPv4.
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace kv::platform
