// The few calls the local server makes on its sockets outside Boost.Asio:
// noticing a client that hung up, closing a listening socket it was handed,
// and asking its address family and port. A socket is the system's handle for it
// (a descriptor on Linux, a SOCKET on Windows). Safe from any thread.
#pragma once

#include <cstdint>

namespace kv::platform {

// Whether the peer has closed its side of the connection (or it failed).
// On Linux this shows even while bytes it sent earlier are still unread; on
// Windows only once they have been read.
bool PeerHungUp(std::intptr_t socket);

void CloseSocket(std::intptr_t socket);

// Whether the socket is bound to an IPv6 address.
bool IsIPv6Socket(std::intptr_t socket);

// The port the socket is bound to; 0 when it cannot be read.
int LocalPort(std::intptr_t socket);

}  // namespace kv::platform
