// The token reply shared by the OAuth host and the broker, and the POST
// that fetches it (20-second time-out, at most 1 MiB read). Internal to the
// module; pure apart from the network.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/http_client.h"
#include "base/result.h"

namespace kv::bnet {

inline constexpr std::chrono::seconds kTokenRequestTimeout{20};
inline constexpr size_t kMaxTokenReply = 1 << 20;

struct TokenReply {
  std::string access_token;
  // Seconds, capped at kMaxTokenLifetime; nullopt when missing or not a number.
  std::optional<int64_t> expires_in;
  std::string error;              // cut to 300 bytes
  std::string error_description;  // cut to 300 bytes
};

// Reads what it can: a body that is not a JSON object, or values of the
// wrong kind, leave those fields empty.
TokenReply ParseTokenReply(const std::string& body);

// POSTs `body` with `headers` to `url` under the token request's limits.
Result<http::Response> PostTokenRequest(const Context& ctx, const std::string& url,
                                        http::Headers headers, std::string body);

}  // namespace kv::bnet
