// The addresses a phone on the home network can reach this PC at: private
// IPv4 addresses of interfaces that are up and real (no loopback, container
// bridge, VPN tunnel or virtual machine network), the one holding the
// default route first. Plain functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/net.h"

namespace kv::app {

// Whether an interface of this name is a virtual one a phone can't reach
// (docker0, br-*, veth*, virbr*, vmnet*, vboxnet*, tun*, tap*, wg*, ...).
bool VirtualInterface(std::string_view name);

// The reachable private addresses among `interfaces`: those of
// `default_route`'s interface first, then the others in the system's order.
std::vector<std::string> LANAddresses(const std::vector<platform::InterfaceAddress>& interfaces,
                                      std::string_view default_route);

// The same for this machine. KV_LAN_ADDRESS, when it holds a private IPv4
// address, goes first (for a PC whose right address can't be told apart).
std::vector<std::string> LANAddresses();

}  // namespace kv::app
