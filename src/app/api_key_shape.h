// The shape each vendor's API keys have, checked before a key is stored or
// taken from the account, so that a key pasted into the wrong field never
// reaches a vendor. Stateless.
#pragma once

#include <string>
#include <string_view>

namespace kv::app {

// Why `key` cannot be a key of `provider`, or "" when it may be one.
std::string KeyComplaint(const std::string& provider, std::string_view key);

}  // namespace kv::app
