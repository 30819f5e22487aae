// HTTP client over libcurl, used for every outbound call: a time-out on the
// whole exchange, a cap on the reply size, cancellation through a Context,
// proxies from the environment (http_proxy, https_proxy, no_proxy).
// A Client has no state of its own; use it from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/context.h"
#include "base/result.h"

namespace kv::http {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What a reply longer than its cap does.
enum class OverCap {
  kFail,  // the call fails with kReplyTooLarge
  kCut,   // reading stops at the cap; the reply comes back with `cut` set
};

struct Request {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  std::chrono::milliseconds timeout{30000};
  // The cap on a reply's body (see over_cap).
  size_t max_reply = 4 << 20;
  // The cap on the body of a reply whose status is not 2xx, which is read
  // for its message only; 0 means max_reply.
  size_t max_error_reply = 0;
  OverCap over_cap = OverCap::kFail;
};

struct Response {
  int status = 0;
  Headers headers;  // names as the server sent them
  std::string body;
  bool cut = false;  // the body stopped at its cap (OverCap::kCut)

  // The first header of that name, compared without regard to case.
  std::string Header(std::string_view name) const;
};

extern const Sentinel kReplyTooLarge;

// An HTTP status with its reason phrase where known, as "404 Not Found".
std::string StatusLine(int status);

class Client {
 public:
  // Sends the request and reads the whole reply, or as much as its cap
  // allows. A transport failure, a time-out, a cancelled context or, with
  // OverCap::kFail, an oversized reply is an error; any HTTP status is a
  // response.
  Result<Response> Do(const Context& ctx, const Request& request) const;

  // Sends the request and hands the reply body to `on_line` one line at a
  // time (without its line ending) as it arrives, for event streams. The
  // returned Response has the status and headers and an empty body; when the
  // status is not 2xx the body is collected instead, as Do collects it. A
  // line longer than max_reply fails with kReplyTooLarge.
  // `on_line` returns false to stop reading.
  Result<Response> Stream(const Context& ctx, const Request& request,
                          const std::function<bool(std::string_view line)>& on_line) const;

  // Sends the request and hands a 2xx reply's body to `on_chunk` piece by
  // piece as it arrives, so a large download never sits in memory. More
  // than max_reply bytes in all fails with kReplyTooLarge; `on_chunk`
  // returns false to stop reading. Other statuses collect the body as Do
  // does.
  Result<Response> Receive(const Context& ctx, const Request& request,
                           const std::function<bool(std::string_view chunk)>& on_chunk) const;
};

}  // namespace kv::http
