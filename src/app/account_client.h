// AccountClient: one call to the maker's account service (coachCall): the
// JSON body, the bearer token, a 20-second limit, a 1 MiB reply cap, and the
// service's failures turned into sentences for the player. Holds only the
// way to find the service's address; safe from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "advisor/selection.h"
#include "base/context.h"
#include "base/json_record.h"
#include "base/result.h"

namespace kv::app {

inline constexpr std::chrono::seconds kAccountTimeout{20};
inline constexpr size_t kAccountReplyCap = 1 << 20;

// The service answered 401 to a call with a token: the sign-in has ended.
extern const Sentinel kSignedOut;

inline constexpr std::string_view kNotAvailable = "Wayloom Coach isn't available in this version";
inline constexpr std::string_view kUnreachable = "can't reach Wayloom. Check your internet connection";
// A 2xx answer that lacks what every such answer carries.
inline constexpr std::string_view kIncompleteAnswer =
    "the Wayloom server sent an incomplete answer. Try again in a moment";
inline constexpr std::string_view kPlainHttp = advisor::kPlainHttpServer;

// `server` as an address the token may go to: "" is not available, https is
// fine, plain http only to this computer (127.0.0.0/8, ::1, localhost).
Result<std::string> CheckedAccountAddress(const std::string& server);

// This PC's name as the account shows it: the host name, or "A PC".
std::string DeviceName();

// No request body, or no reply wanted.
struct NoBody {};

class AccountClient {
 public:
  // `server` gives the service address at each call (it may change while
  // tests run).
  explicit AccountClient(std::function<std::string()> server) : server_(std::move(server)) {}

  // `method` `path` with `token` (none when empty) and `request` as JSON,
  // decoding a non-empty 2xx reply into `reply`.
  template <class Request = NoBody, class Reply = NoBody>
  Status coachCall(const Context& ctx, std::string_view method, std::string_view path, const std::string& token,
                   const Request& request = {}, Reply* reply = nullptr) const {
    std::optional<std::string> body;
    if constexpr (!std::is_same_v<Request, NoBody>) body = json::Encode(request);
    auto answer = Send(ctx, method, path, token, body);
    if (!answer) return answer.error();
    if constexpr (!std::is_same_v<Reply, NoBody>) {
      if (reply != nullptr && !answer->empty()) return json::Decode(*answer, *reply);
    }
    return Ok();
  }

 private:
  // The body of a 2xx reply, or the call's failure as a sentence.
  Result<std::string> Send(const Context& ctx, std::string_view method, std::string_view path,
                           const std::string& token, const std::optional<std::string>& body) const;

  const std::function<std::string()> server_;
};

}  // namespace kv::app
