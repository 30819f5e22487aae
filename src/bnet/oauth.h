// The Battle.net OAuth host, for "direct" mode: the browser's sign-in
// address, the code exchange and application tokens (client credentials).
// Each request has a 20-second time-out and reads at most 1 MiB of reply.
// AppTokens is safe from any thread (one lock, held across its fetch).
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "base/context.h"
#include "base/result.h"
#include "bnet/token.h"

namespace kv::bnet {

using Clock = std::function<SystemTime()>;

// oauth_host + "/authorize?" with client_id, redirect_uri, response_type
// "code", scope "openid wow.profile" and state.
std::string AuthorizeURL(const std::string& oauth_host, const std::string& client_id,
                         const std::string& redirect, const std::string& state);

// Trades an authorization code for the user's token. Errors read "Battle.net
// sign-in failed: " and the host's reason (cut to 300 bytes).
Result<Token> Exchange(const Context& ctx, const std::string& oauth_host,
                       const std::string& client_id, const std::string& secret,
                       const std::string& code, const std::string& redirect, SystemTime now);

// The application token of "direct" mode: fetched with the client-credentials
// grant, kept while usable, dropped when the API refuses it.
class AppTokens {
 public:
  AppTokens(std::string oauth_host, std::string client_id, std::string secret, Clock now);

  // The cached token while usable, else a new one. Concurrent callers wait
  // for one fetch. An error leaves the cache as it was.
  Result<std::string> Get(const Context& ctx);
  // Forgets `access` if it is the cached token (the API answered 401).
  void Drop(const std::string& access);

 private:
  // Constant after construction.
  const std::string oauth_host_;
  const std::string client_id_;
  const std::string secret_;
  const Clock now_;

  std::mutex mu_;  // guards token_; held during a fetch
  Token token_;
};

}  // namespace kv::bnet
