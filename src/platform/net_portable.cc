// The parts of net.h that need no system call, shared by every system.
#include <cstdlib>
#include <limits>
#include <sstream>

#include "platform/net.h"

namespace kv::platform {

std::string DefaultRouteInterfaceIn(std::string_view route_table) {
  std::istringstream lines{std::string(route_table)};
  std::string line, best;
  long best_metric = std::numeric_limits<long>::max();
  std::getline(lines, line);  // the column names
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags_hex, refcnt, use, mask;
    long metric = 0;
    if (!(fields >> name >> destination >> gateway >> flags_hex >> refcnt >> use >> metric >> mask)) continue;
    constexpr unsigned long kRouteUp = 0x1;
    const unsigned long flags = std::strtoul(flags_hex.c_str(), nullptr, 16);
    if (destination != "00000000" || mask != "00000000" || (flags & kRouteUp) == 0) continue;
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
    if (IsPrivateIPv4(i.address)) out.push_back(std::move(i.address));
  }
  return out;
}

}  // namespace kv::platform
