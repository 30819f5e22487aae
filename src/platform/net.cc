/*
 * Linux side of net.h: InterfaceAddresses walks the getifaddrs list, and DefaultRouteInterface
 * reads /proc/net/route and hands the text to the shared parser in net_portable.cc. AddressBytes
 * turns address text into the raw bytes that the shared range checks in net_portable.cc work on.
 * ListenTCP checks the port, parses the host, then runs socket, options, bind and listen, closing
 * the socket on any later failure. Every system error is put into words by ErrnoText after a
 * "listen tcp host:port: step:" prefix.
 */
#include "platform/net.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <fmt/format.h>

#include "platform/address_bytes.h"

namespace kv::platform {
namespace {

// strerror text with its first letter lowercased so it reads well after a colon: "Address already
// in use" becomes "address already in use", the text the bind test expects.
std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

std::vector<InterfaceAddress> InterfaceAddresses() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  // When the list can't be read the result is simply empty; no error reaches the caller.
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // Some interfaces have no address at all and are skipped.
    if (i->ifa_addr == nullptr) continue;
    in_addr v4{};
    if (i->ifa_addr->sa_family == AF_INET) {
      v4 = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
    } else if (i->ifa_addr->sa_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<sockaddr_in6*>(i->ifa_addr)->sin6_addr;
      if (!IN6_IS_ADDR_V4MAPPED(&v6)) continue;
      std::memcpy(&v4, &v6.s6_addr[12], 4);
    } else {
      continue;
    }
    char text[INET_ADDRSTRLEN];
    if (::inet_ntop(AF_INET, &v4, text, sizeof text) == nullptr) continue;
    const unsigned flags = i->ifa_flags;
    // Up needs both flags: an interface that is up but has no link counts as down.
    out.push_back({i->ifa_name != nullptr ? i->ifa_name : "", text,
                   (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0, (flags & IFF_LOOPBACK) != 0});
  }
  ::freeifaddrs(list);
  return out;
}

std::string DefaultRouteInterface() {
  std::ifstream file("/proc/net/route");
  // Without /proc the default route is unknown and "" is returned.
  if (!file) return {};
  std::stringstream text;
  text << file.rdbuf();
  return DefaultRouteInterfaceIn(text.str());
}

// Bytes in network order: four for IPv4 text, sixteen for IPv6 text, empty for anything else such
// as "localhost" or "10.0.0".
std::string AddressBytes(const std::string& text) {
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return std::string(reinterpret_cast<const char*>(&v4), 4);
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) return std::string(reinterpret_cast<const char*>(&v6), 16);
  return {};
}

std::string HostName() {
  char name[256] = {};
  // One byte less than the zeroed buffer is offered, so the last byte stays zero and the name is
  // always terminated.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

Result<int> ListenTCP(const std::string& host, int64_t port) {
  // Checked before anything else, in the words Go's address parser uses.
  if (port < 0 || port > 65535) {
    return Error(fmt::format("listen tcp: address {}: invalid port", port));
  }
  const std::string where = fmt::format("listen tcp {}:{}", host, port);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // After the range check the port fits in 16 bits; port 0 lets the system choose a free one.
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (host.empty()) {
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (::inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
    return Error(where + ": invalid address");
  }
  // SOCK_CLOEXEC keeps the listening socket out of programs this process later execs.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Error(where + ": socket: " + ErrnoText(errno));
  // As servers usually do: a restarted copy can bind while old connections
  // linger in TIME_WAIT.
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Accepted connections inherit this: answers go out at once instead of
  // waiting for the client's delayed acknowledgement.
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    // errno is saved first because close may change it.
    const int err = errno;
    ::close(fd);
    return Error(where + ": bind: " + ErrnoText(err));
  }
  if (::listen(fd, SOMAXCONN) != 0) {
    const int err = errno;
    ::close(fd);
    return Error(where + ": listen: " + ErrnoText(err));
  }
  // The caller owns the descriptor and must close it.
  return fd;
}

}  // namespace kv::platform
