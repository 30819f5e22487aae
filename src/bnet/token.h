// Access tokens and the small pieces of the sign-in that need no network:
// random state values, the verifier's challenge, token lifetimes. Pure
// functions; safe from any thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/time_text.h"

namespace kv::bnet {

// A token is used only while more than this is left of it.
inline constexpr std::chrono::seconds kTokenMargin{60};
// Lifetimes above this are cut to it, so hostile values cannot overflow the
// time arithmetic.
inline constexpr std::chrono::seconds kMaxTokenLifetime{30 * 24 * 3600};

struct Token {
  std::string access;
  SystemTime expires{};
};

// Non-empty and more than kTokenMargin before its expiry.
bool Usable(const Token& token, SystemTime now);

// n bytes of the system's random source as 2n lowercase hex digits.
std::string RandomHex(size_t n);

// SHA-256 of the verifier, unpadded URL-safe Base64 (43 characters).
std::string Challenge(std::string_view verifier);

using FormValues = std::vector<std::pair<std::string, std::string>>;

// `values` form-encoded ("a=1&b=x+y"), keys in sorted order.
std::string FormEncode(FormValues values);

}  // namespace kv::bnet
