// Network facts of this machine and the listening socket of the local
// server. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kv::platform {

// The IPv4 addresses of this machine in the private ranges (10/8,
// 172.16/12, 192.168/16), in the order the system lists its interfaces.
// IPv4 addresses in IPv6-mapped form count; other IPv6 addresses do not.
std::vector<std::string> PrivateIPv4Addresses();

// Whether `address` is IPv4 text in one of the private ranges.
bool IsPrivateIPv4(const std::string& address);

// One IPv4 address of a network interface, with the interface's state.
struct InterfaceAddress {
  std::string name;     // "eth0", "wlp2s0", "docker0", ...
  std::string address;  // IPv4 text (IPv6-mapped ones given as IPv4)
  bool up = false;      // up and running (it has a link)
  bool loopback = false;
};
// Every IPv4 address of this machine's interfaces, in the system's order.
std::vector<InterfaceAddress> InterfaceAddresses();

// The interface that holds the IPv4 default route (the lowest metric when
// several do); "" when none is known.
std::string DefaultRouteInterface();
// The same, read from the text of the kernel's route table
// (/proc/net/route).
std::string DefaultRouteInterfaceIn(std::string_view route_table);

// Where a peer's address lies: loopback (127/8, ::1), a private range
// (10/8, 172.16/12, 192.168/16, IPv6 link-local fe80::/10 and unique local
// fc00::/7), or elsewhere (also any text that is no address).
enum class AddressRange { kLoopback, kPrivate, kOther };
AddressRange RangeOf(const std::string& address);

// This machine's host name; "" when unknown.
std::string HostName();

// A listening TCP socket on host:port; an empty host means all interfaces.
// The error reads like "listen tcp 127.0.0.1:47317: bind: address already in
// use", or "listen tcp: address 99999: invalid port" for a port outside
// 0-65535.
Result<int> ListenTCP(const std::string& host, int64_t port);

}  // namespace kv::platform
