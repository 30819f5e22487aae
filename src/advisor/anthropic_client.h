// AnthropicClient: the Anthropic Messages API over our HTTP client, retrying
// as the vendor's own clients do (at most 2 retries of connection failures,
// 408, 409, 429 and 5xx, with backoff). Owned by a Claude provider.
// Immutable after construction; safe from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "advisor/failure.h"
#include "base/context.h"
#include "base/http_client.h"

namespace kv::advisor {

inline constexpr std::string_view kAnthropicBaseURL = "https://api.anthropic.com";
inline constexpr std::string_view kAnthropicVersion = "2023-06-01";

// How the client proves who it is: a plain API key travels in x-api-key, an
// account token as a bearer token.
enum class Credential { kAPIKey, kBearerToken };

struct AnthropicOptions {
  // Empty: ANTHROPIC_BASE_URL when set, else kAnthropicBaseURL.
  std::string base_url;
  int max_retries = 2;
  // Backoff before retry n (from 0): min(initial * 2^n, max), less up to a
  // quarter at random; a retry-after header of up to 60 seconds wins.
  std::chrono::milliseconds initial_backoff{500};
  std::chrono::milliseconds max_backoff{8000};
  // One attempt's time-out; the caller's context usually ends sooner.
  std::chrono::milliseconds timeout{600000};
};

// One call's outcome: a 2xx response, or the failure.
struct Exchange {
  http::Response response;
  std::optional<CallFailure> failure;
  bool ok() const { return !failure.has_value(); }
};

class AnthropicClient {
 public:
  AnthropicClient(std::string key, Credential credential, AnthropicOptions options);

  // Sends `method` to base + `path` with the API's headers and `betas` in
  // anthropic-beta, retrying what the vendor's clients retry.
  Exchange Send(const Context& ctx, const std::string& method, const std::string& path,
                const std::string& body, const std::vector<std::string>& betas = {}) const;
  // The same for an event stream: a 2xx reply's body goes to `on_line` one
  // line at a time as it arrives (the returned body stays empty). Once a
  // line has arrived nothing is retried, so no piece is seen twice.
  Exchange Stream(const Context& ctx, const std::string& method, const std::string& path,
                  const std::string& body, const std::vector<std::string>& betas,
                  const std::function<bool(std::string_view line)>& on_line) const;

  const std::string& base_url() const { return base_url_; }

 private:
  Exchange Call(const Context& ctx, const std::string& method, const std::string& path,
               const std::string& body, const std::vector<std::string>& betas,
               const std::function<bool(std::string_view line)>* on_line) const;
  http::Request Build(const std::string& method, const std::string& path, const std::string& body,
                      const std::vector<std::string>& betas, int retry) const;

  const std::string key_;
  const Credential credential_;
  const AnthropicOptions options_;
  const std::string base_url_;  // without a trailing "/"
  const http::Client http_{};
};

// The part of `text` before any trailing "/" characters.
std::string TrimTrailingSlashes(std::string text);

}  // namespace kv::advisor
