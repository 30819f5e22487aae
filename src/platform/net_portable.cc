// The parts of net.h that need no system call, shared by every system.
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string_view>

#include "platform/address_bytes.h"
#include "platform/net.h"

namespace kv::platform {
namespace {

bool PrivateV4(uint32_t host_order) {
  return (host_order >> 24) == 10 || (host_order >> 20) == ((172u << 4) | 1u) ||
         (host_order >> 16) == ((192u << 8) | 168u);
}

// Four address bytes in network order as one number.
uint32_t HostOrder(std::string_view v4) {
  uint32_t n = 0;
  for (unsigned char c : v4) n = (n << 8) | c;
  return n;
}

}  // namespace

bool IsPrivateIPv4(const std::string& address) {
  const std::string bytes = AddressBytes(address);
  return bytes.size() == 4 && PrivateV4(HostOrder(bytes));
}

AddressRange RangeOf(const std::string& address) {
  const std::string parsed = AddressBytes(address);
  std::string_view bytes = parsed;
  if (bytes.size() == 16) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    // The sixteen-byte form of ::1.
    if (bytes == std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\1", 16)) return AddressRange::kLoopback;
    // fe80::/10 (link-local) and fc00::/7 (unique local).
    if ((first == 0xfe && (second & 0xc0) == 0x80) || (first & 0xfe) == 0xfc) return AddressRange::kPrivate;
    // ::ffff:a.b.c.d, an IPv4 address in IPv6 form.
    if (bytes.substr(0, 12) != std::string_view("\0\0\0\0\0\0\0\0\0\0\xff\xff", 12)) return AddressRange::kOther;
    // A mapped address goes on to the IPv4 checks with its last four bytes.
    bytes = bytes.substr(12);
  }
  // Text that is no address parses to zero bytes and ends here as kOther.
  if (bytes.size() != 4) return AddressRange::kOther;
  const uint32_t host_order = HostOrder(bytes);
  if ((host_order >> 24) == 127) return AddressRange::kLoopback;
  return PrivateV4(host_order) ? AddressRange::kPrivate : AddressRange::kOther;
}

std::string DefaultRouteInterfaceIn(std::string_view route_table) {
  std::istringstream lines{std::string(route_table)};
  std::string line, best;
  long best_metric = std::numeric_limits<long>::max();
  // The first line is the header and is skipped; empty text yields "".
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags_hex, refcnt, use, mask;
    long metric = 0;
    // Lines with fewer than eight fields are skipped; metric is the seventh column and mask the
    // eighth.
    if (!(fields >> name >> destination >> gateway >> flags_hex >> refcnt >> use >> metric >> mask)) continue;
    constexpr unsigned long kRouteUp = 0x1;
    const unsigned long flags = std::strtoul(flags_hex.c_str(), nullptr, 16);
    if (destination != "00000000" || mask != "00000000" || (flags & kRouteUp) == 0) continue;
    // Strictly lower, so among equal metrics the first listed route wins.
    if (metric < best_metric) {
      best = name;
      best_metric = metric;
    }
  }
  return best;
}

std::vector<std::string> PrivateIPv4Addresses() {
  std::vector<std::string> out;
  for (auto& i : InterfaceAddresses()) {
    // The address is moved out of the temporary list that is dropped after the loop.
    if (IsPrivateIPv4(i.address)) out.push_back(std::move(i.address));
  }
  return out;
}

}  // namespace kv::platform
