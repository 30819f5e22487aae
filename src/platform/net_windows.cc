#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include <cstring>

#include <mutex>
#include <vector>

#include <fmt/format.h>

#include "base/wide_text.h"
#include "platform/address_bytes.h"
#include "platform/net.h"

namespace kv::platform {
namespace {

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

// Every unicast address of every adapter, with the adapter's alias as its
// name ("Ethernet", "Wi-Fi"): the name DefaultRouteInterface gives too.
std::vector<InterfaceAddress> InterfaceAddresses() {
  std::vector<InterfaceAddress> out;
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
    const std::string name = a->FriendlyName != nullptr ? Narrow(a->FriendlyName) : std::string();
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
      char text[INET_ADDRSTRLEN];
      if (::inet_ntop(AF_INET, &v4, text, sizeof text) == nullptr) continue;
      out.push_back({name, text, a->OperStatus == IfOperStatusUp, a->IfType == IF_TYPE_SOFTWARE_LOOPBACK});
    }
  }
  return out;
}

// The lowest total metric (the route's plus its interface's, as Windows
// itself ranks them) among the IPv4 routes to 0.0.0.0/0.
std::string DefaultRouteInterface() {
  MIB_IPFORWARD_TABLE2* table = nullptr;
  if (::GetIpForwardTable2(AF_INET, &table) != NO_ERROR) return {};
  std::string best;
  unsigned long long best_metric = ~0ull;
  for (ULONG i = 0; i < table->NumEntries; ++i) {
    const MIB_IPFORWARD_ROW2& row = table->Table[i];
    if (row.DestinationPrefix.PrefixLength != 0) continue;
    MIB_IPINTERFACE_ROW through{};
    through.Family = AF_INET;
    through.InterfaceLuid = row.InterfaceLuid;
    const unsigned long long metric =
        row.Metric + (::GetIpInterfaceEntry(&through) == NO_ERROR ? through.Metric : 0ull);
    if (metric >= best_metric) continue;
    wchar_t alias[IF_MAX_STRING_SIZE + 1] = {};
    if (::ConvertInterfaceLuidToAlias(&row.InterfaceLuid, alias, IF_MAX_STRING_SIZE + 1) != NO_ERROR) continue;
    best = Narrow(alias);
    best_metric = metric;
  }
  ::FreeMibTable(table);
  return best;
}

std::string AddressBytes(const std::string& text) {
  StartWinsock();
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return std::string(reinterpret_cast<const char*>(&v4), 4);
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return std::string(reinterpret_cast<const char*>(&v6), 16);
  return {};
}

// The computer's DNS host name, as gethostname gives it elsewhere.
std::string HostName() {
  wchar_t name[256] = {};
  DWORD size = 256;
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
  return Narrow(std::wstring_view(name, size));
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
