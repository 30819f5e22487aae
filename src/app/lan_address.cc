/*
 * Filters and orders the machine's interface addresses for reaching it from the home network.
 * VirtualInterface rejects names by prefix. The two-argument LANAddresses keeps the private IPv4
 * addresses of interfaces that are up, not loopback and not virtual, and puts the default route's
 * interface first. The no-argument form feeds it the platform's live data and then lets
 * KV_LAN_ADDRESS go first.
 */
#include "app/lan_address.h"

#include <algorithm>
#include <cstdlib>

namespace kv::app {

bool VirtualInterface(std::string_view name) {
  static constexpr std::string_view kPrefixes[] = {
      "docker", "br-", "veth", "virbr", "vmnet", "vboxnet", "tun", "tap", "wg", "zt", "tailscale", "lxcbr",
      "lxdbr", "cni", "flannel", "podman", "vnet"};
  return std::any_of(std::begin(kPrefixes), std::end(kPrefixes),
                     [&](std::string_view prefix) { return name.starts_with(prefix); });
}

std::vector<std::string> LANAddresses(const std::vector<platform::InterfaceAddress>& interfaces,
                                      std::string_view default_route) {
  std::vector<std::string> first, rest;
  for (const auto& i : interfaces) {
    if (!i.up || i.loopback || VirtualInterface(i.name) || !platform::IsPrivateIPv4(i.address)) continue;
    // An empty default_route matches no interface, so every address then lands in rest and keeps
    // the system's order.
    auto& list = !default_route.empty() && i.name == default_route ? first : rest;
    if (std::find(list.begin(), list.end(), i.address) == list.end()) list.push_back(i.address);
  }
  for (auto& address : rest) {
    if (std::find(first.begin(), first.end(), address) == first.end()) first.push_back(std::move(address));
  }
  return first;
}

std::vector<std::string> LANAddresses() {
  auto found = LANAddresses(platform::InterfaceAddresses(), platform::DefaultRouteInterface());
  const char* chosen = std::getenv("KV_LAN_ADDRESS");
  if (chosen != nullptr && platform::IsPrivateIPv4(chosen)) {
    // The address is erased before it is inserted, so it appears once even when the scan already
    // found it.
    std::erase(found, std::string(chosen));
    found.insert(found.begin(), chosen);
  }
  return found;
}

}  // namespace kv::app
