// Network facts of this machine and the listening socket of the local
// server. Safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace kv::platform {

// The IPv4 addresses of this machine in the private ranges (10/8,
// 172.16/12, 192.168/16), in the order the system lists its interfaces.
// IPv4 addresses in IPv6-mapped form count; other IPv6 addresses do not.
std::vector<std::string> PrivateIPv4Addresses();

// Whether `address` is IPv4 text in one of the private ranges.
bool IsPrivateIPv4(const std::string& address);

// This computer's host name; "" when the system gives none.
std::string HostName();

// A listening TCP socket on host:port; an empty host means all interfaces.
// The error reads like "listen tcp 127.0.0.1:47317: bind: address already in
// use", or "listen tcp: address 99999: invalid port" for a port outside
// 0-65535.
Result<int> ListenTCP(const std::string& host, int64_t port);

}  // namespace kv::platform
