// IP address text as its bytes in network order, read by the system's own
// parser (inet_pton): 4 for IPv4, 16 for IPv6, none for text that is no
// address. Internal to platform's network code; pure, safe from any thread.
#pragma once

#include <string>

namespace kv::platform {

std::string AddressBytes(const std::string& text);

}  // namespace kv::platform
