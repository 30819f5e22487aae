#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "base/wide_text.h"
#include "platform/net.h"

namespace kv::platform {
namespace {

bool PrivateV4(uint32_t host_order) {
  return (host_order >> 24) == 10 || (host_order >> 20) == ((172u << 4) | 1u) ||
         (host_order >> 16) == ((192u << 8) | 168u);
}

void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  });
}

// Socket errors in the words the Linux build uses where both systems have one.
std::string SocketErrorText(int code) {
  switch (code) {
    case WSAEADDRINUSE: return "address already in use";
    case WSAEACCES: return "permission denied";
    case WSAEADDRNOTAVAIL: return "cannot assign requested address";
    default: return WindowsErrorText(static_cast<unsigned long>(code));
  }
}

}  // namespace

bool IsPrivateIPv4(const std::string& address) {
  in_addr a{};
  return ::inet_pton(AF_INET, address.c_str(), &a) == 1 && PrivateV4(ntohl(a.s_addr));
}

std::vector<std::string> PrivateIPv4Addresses() {
  std::vector<std::string> out;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    rc = ::GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != NO_ERROR) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr; a = a->Next) {
    for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      in_addr v4{};
      if (sa->sa_family == AF_INET) {
        v4 = reinterpret_cast<const sockaddr_in*>(sa)->sin_addr;
      } else if (sa->sa_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr;
        if (!IN6_IS_ADDR_V4MAPPED(&v6)) continue;
        std::memcpy(&v4, &v6.s6_addr[12], 4);
      } else {
        continue;
      }
      if (!PrivateV4(ntohl(v4.s_addr))) continue;
      char text[INET_ADDRSTRLEN];
      if (::inet_ntop(AF_INET, &v4, text, sizeof text) != nullptr) out.emplace_back(text);
    }
  }
  return out;
}

// The socket is handed on as an int: Windows keeps the upper half of its
// handles zero so that 32-bit and 64-bit programs can share them.
Result<int> ListenTCP(const std::string& host, int64_t port) {
  if (port < 0 || port > 65535) {
    return Error(fmt::format("listen tcp: address {}: invalid port", port));
  }
  const std::string where = fmt::format("listen tcp {}:{}", host, port);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (host.empty()) {
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    return Error(where + ": invalid address");
  }
  StartWinsock();
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return Error(where + ": socket: " + SocketErrorText(::WSAGetLastError()));
  // On Windows SO_REUSEADDR would let another program bind the same port
  // and take over its connections; exclusive use is the safe form, and a
  // port whose old connections linger binds again all the same.
  const BOOL one = TRUE;
  ::setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one);
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  if (::bind(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = ::WSAGetLastError();
    ::closesocket(s);
    return Error(where + ": bind: " + SocketErrorText(err));
  }
  if (::listen(s, SOMAXCONN) != 0) {
    const int err = ::WSAGetLastError();
    ::closesocket(s);
    return Error(where + ": listen: " + SocketErrorText(err));
  }
  return static_cast<int>(s);
}

}  // namespace kv::platform
