#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket.h"

namespace kv::platform {

// Windows has no way to see a closed side behind unread bytes: only a
// readable socket whose next read would return nothing, or fail, counts.
bool PeerHungUp(std::intptr_t socket) {
  WSAPOLLFD watched{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  if (::WSAPoll(&watched, 1, 0) <= 0) return false;
  if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  char byte;
  return ::recv(static_cast<SOCKET>(socket), &byte, 1, MSG_PEEK) <= 0;
}

void CloseSocket(std::intptr_t socket) { ::closesocket(static_cast<SOCKET>(socket)); }

bool IsIPv6Socket(std::intptr_t socket) {
  sockaddr_storage address{};
  int length = sizeof address;
  return ::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_INET6;
}

int LocalPort(std::intptr_t socket) {
  sockaddr_storage address{};
  int length = sizeof address;
  if (::getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace kv::platform
