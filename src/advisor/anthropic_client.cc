#include "advisor/anthropic_client.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "advisor/advice.h"
#include "base/go_text.h"
#include "base/json_record.h"

namespace kv::advisor {

namespace {

std::string EnvOr(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  if (value != nullptr && *value != '\0') return value;
  return std::string(fallback);
}

bool RetryableStatus(int status) {
  return status == 408 || status == 409 || status == 429 || status >= 500;
}

// A 429 that means the month's spend cap is reached: retrying cannot help.
bool SpendLimitReached(const std::string& body) {
  auto parsed = json::Parse(body);
  if (!parsed || !parsed->is_object()) return false;
  const auto error = parsed->find("error");
  if (error == parsed->end() || !error->is_object()) return false;
  const auto details = error->find("details");
  if (details == error->end() || !details->is_object()) return false;
  const auto code = details->find("error_code");
  return code != details->end() && code->is_string() &&
         code->get<std::string>() == "enforced_spend_limit_reached";
}

// The wait the server asked for, when it asked for one between 0 and 60 s.
std::optional<std::chrono::milliseconds> ServerDelay(const http::Response& response) {
  auto parse = [](const std::string& text) -> std::optional<double> {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0') return std::nullopt;
    return value;
  };
  std::optional<double> ms;
  if (auto v = parse(response.Header("retry-after-ms"))) {
    ms = *v;
  } else if (auto s = parse(response.Header("retry-after"))) {
    ms = *s * 1000;
  }
  if (!ms || *ms < 0 || *ms > 60000) return std::nullopt;
  return std::chrono::milliseconds(static_cast<int64_t>(*ms));
}

std::chrono::milliseconds Backoff(const AnthropicOptions& options, int retry) {
  double ms = static_cast<double>(options.initial_backoff.count());
  for (int i = 0; i < retry; ++i) ms *= 2;
  ms = std::min(ms, static_cast<double>(options.max_backoff.count()));
  thread_local std::mt19937 random{std::random_device{}()};
  const double jitter = 1.0 - 0.25 * std::uniform_real_distribution<double>(0.0, 1.0)(random);
  return std::chrono::milliseconds(static_cast<int64_t>(ms * jitter));
}

}  // namespace

std::string TrimTrailingSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

AnthropicClient::AnthropicClient(std::string key, Credential credential, AnthropicOptions options)
    : key_(std::move(key)),
      credential_(credential),
      options_(std::move(options)),
      base_url_(TrimTrailingSlashes(options_.base_url.empty()
                                        ? EnvOr("ANTHROPIC_BASE_URL", kAnthropicBaseURL)
                                        : options_.base_url)) {}

http::Request AnthropicClient::Build(const std::string& method, const std::string& path,
                                     const std::string& body,
                                     const std::vector<std::string>& betas, int retry) const {
  http::Request request;
  request.method = method;
  request.url = base_url_ + path;
  request.body = body;
  request.timeout = options_.timeout;
  CapReplies(request);
  if (credential_ == Credential::kAPIKey) {
    request.headers.emplace_back("x-api-key", key_);
  } else {
    request.headers.emplace_back("Authorization", fmt::format("Bearer {}", key_));
  }
  request.headers.emplace_back("anthropic-version", std::string(kAnthropicVersion));
  request.headers.emplace_back("accept", "application/json");
  if (!body.empty()) request.headers.emplace_back("content-type", "application/json");
  if (!betas.empty()) request.headers.emplace_back("anthropic-beta", fmt::format("{}", fmt::join(betas, ",")));
  request.headers.emplace_back("x-stainless-retry-count", std::to_string(retry));
  return request;
}

Exchange AnthropicClient::Send(const Context& ctx, const std::string& method,
                               const std::string& path, const std::string& body,
                               const std::vector<std::string>& betas) const {
  return Call(ctx, method, path, body, betas, nullptr);
}

Exchange AnthropicClient::Stream(const Context& ctx, const std::string& method,
                                 const std::string& path, const std::string& body,
                                 const std::vector<std::string>& betas,
                                 const std::function<bool(std::string_view)>& on_line) const {
  return Call(ctx, method, path, body, betas, &on_line);
}

Exchange AnthropicClient::Call(const Context& ctx, const std::string& method,
                               const std::string& path, const std::string& body,
                               const std::vector<std::string>& betas,
                               const std::function<bool(std::string_view)>* on_line) const {
  bool started = false;  // a streamed line has been handed on
  const std::function<bool(std::string_view)> watched = [&](std::string_view line) {
    started = true;
    return (*on_line)(line);
  };
  for (int retry = 0;; ++retry) {
    const http::Request request = Build(method, path, body, betas, retry);
    auto reply = on_line != nullptr ? http_.Stream(ctx, request, watched) : http_.Do(ctx, request);
    const bool last = retry >= options_.max_retries || started;
    std::optional<std::chrono::milliseconds> wait;
    if (!reply) {
      // Connection failures and an attempt's own time-out are retried; a
      // finished context or an oversized reply is not.
      const bool retry_it = !last && !ctx.Done() &&
                            ClassifyTransport(reply.error()) != TransportFailure::kOther;
      if (!retry_it) {
        return Exchange{{}, CallFailure{reply.error(), 0, {}, true}};
      }
    } else if (reply->status >= 200 && reply->status < 300) {
      return Exchange{std::move(*reply), std::nullopt};
    } else {
      const http::Response& response = *reply;
      bool retry_it = RetryableStatus(response.status) && !SpendLimitReached(response.body);
      if (const std::string should = response.Header("x-should-retry"); should == "true") {
        retry_it = true;
      } else if (should == "false") {
        retry_it = false;
      }
      if (last || !retry_it) {
        std::string error_body = response.body;  // at most kMaxErrorBody bytes
        Error error(fmt::format("{} {}: {} {}", method, quote(request.url), response.status, error_body));
        return Exchange{std::move(*reply), CallFailure{std::move(error), response.status, std::move(error_body), false}};
      }
      wait = ServerDelay(response);
    }
    if (!ctx.SleepFor(wait.value_or(Backoff(options_, retry)))) {
      return Exchange{{}, CallFailure{*ctx.Err(), 0, {}, false}};
    }
  }
}

}  // namespace kv::advisor
