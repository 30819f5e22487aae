/*
 * Parses the token endpoint's JSON reply leniently, and sends the POST that fetches it with a
 * fixed time-out and a cap on the reply size.
 */
#include "bnet/token_reply.h"

#include <algorithm>
#include <cmath>

#include "base/json_parse.h"
#include "bnet/errors.h"
#include "bnet/token.h"

namespace kv::bnet {

namespace {

std::string TextField(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return "";
  // Error texts come from the reply body, so they go through OutsideText, which trims them and
  // bounds their length.
  return OutsideText(it->get<std::string>());
}

}  // namespace

TokenReply ParseTokenReply(const std::string& body) {
  TokenReply reply;
  auto parsed = json::Parse(body);
  if (!parsed.ok() || !parsed->is_object()) return reply;
  const json::Json& object = *parsed;
  if (const auto it = object.find("access_token"); it != object.end() && it->is_string()) {
    reply.access_token = it->get<std::string>();
  }
  if (const auto it = object.find("expires_in"); it != object.end() && it->is_number()) {
    const double seconds = it->get<double>();
    const double cap = static_cast<double>(kMaxTokenLifetime.count());
    if (std::isfinite(seconds)) {
      // Seconds are floored and clamped to ±kMaxTokenLifetime (2592000), so 3599.7 gives 3599 and
      // 1e12 gives 2592000. A non-finite number leaves expires_in unset.
      reply.expires_in = static_cast<int64_t>(std::clamp(std::floor(seconds), -cap, cap));
    }
  }
  reply.error = TextField(object, "error");
  reply.error_description = TextField(object, "error_description");
  return reply;
}

Result<http::Response> PostTokenRequest(const Context& ctx, const std::string& url,
                                        http::Headers headers, std::string body) {
  http::Request request;
  request.method = "POST";
  request.url = url;
  request.headers = std::move(headers);
  request.body = std::move(body);
  request.timeout = kTokenRequestTimeout;
  request.max_reply = kMaxTokenReply;
  return http::Client().Do(ctx, request);
}

}  // namespace kv::bnet
