// Connection: the companion's link to Battle.net. It picks the sign-in mode,
// runs the browser sign-in (pending sign-ins, the callback of "direct" mode,
// the broker's handoff of "server" mode), keeps the user token in the
// settings store, builds profile clients with their token source, owns the
// picture cache and signs out. The local routes call it and stay thin.
// Safe from any thread: one lock for the pending sign-ins and the session,
// held only for short updates.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/result.h"
#include "base/time_text.h"
#include "bnet/endpoints.h"
#include "bnet/icon_cache.h"
#include "bnet/oauth.h"
#include "bnet/profile_client.h"
#include "config/settings_store.h"

namespace kv::bnet {

enum class Mode { kOff, kDirect, kServer };

// "off", "direct" or "server".
std::string_view ModeName(Mode mode);

// What decides the mode: the user's own client credentials and the broker.
struct Credentials {
  std::string client_id;
  std::string client_secret;
  std::string broker;  // base address, no trailing "/"; empty for none

  // BLIZZARD_CLIENT_ID, BLIZZARD_CLIENT_SECRET and BrokerBase().
  static Credentials FromEnvironment();
};

// Both credentials → kDirect; else a broker → kServer; else kOff.
Mode ChooseMode(const Credentials& credentials);

inline constexpr std::chrono::minutes kPendingLife{15};

// The query values of a redirect to /bnet/callback or /bnet/done.
struct Redirect {
  std::string state;
  std::string code;     // "direct"
  std::string handoff;  // "server"
  std::string error;
};

// What a redirect target answers, and what the route does besides.
struct Finish {
  int status = 400;
  std::string html;     // SignInPage of the message
  bool signed_in = false;  // log "Signed in to Battle.net.", clear the armory
                           // error, broadcast, start the full refresh
  std::string log;      // a line for the activity log, or empty
};

class Connection {
 public:
  struct Options {
    Credentials credentials;
    Endpoints endpoints = BuiltInEndpoints();
    std::function<SystemTime()> now = [] { return std::chrono::system_clock::now(); };
  };

  // The picture cache lives in the store's cache folder joined with "bnet";
  // it is pruned here.
  Connection(config::Store& store, Options options);

  Mode mode() const { return mode_; }
  IconCache& cache() { return *cache_; }
  const IconCache& cache() const { return *cache_; }

  // POST /api/bnet/login: the address the browser opens, with a new pending
  // sign-in; "this build can't sign in to Battle.net" in "off" mode.
  Result<std::string> StartSignIn(int port);

  // GET /bnet/callback ("direct") and GET /bnet/done ("server").
  Finish Callback(const Context& ctx, const Redirect& redirect);
  Finish Done(const Context& ctx, const Redirect& redirect);

  // The profile client for the current settings and token (bnetClient), or
  // null when there is no usable token and no application token. A 401 to
  // its user token clears that token from the store, unless a newer one
  // was stored meanwhile; a 401 to an application token drops that token.
  // Callers that see kSignInExpired therefore never clear the token
  // themselves.
  std::shared_ptr<const Client> ProfileClient();

  // The stored user token is usable.
  bool Connected() const;
  // Connected, or application tokens exist.
  bool Lookups() const;
  // The user token's expiry while connected.
  std::optional<SystemTime> Expires() const;

  // POST /api/bnet/logout's share: forgets the token and the links, ends the
  // session (Session() is cancelled, running downloads write nothing) and
  // deletes the cache folder. The route empties the armory state and logs.
  Status SignOut();

  // A context that ends at the next sign-out; background armory work runs
  // under a child of it, so a sign-out cancels it.
  Context Session() const;

 private:
  struct Pending {
    std::string verifier;
    std::string region;
    std::string redirect;  // empty in "server" mode
    SystemTime created;
  };
  // Takes the pending sign-in of `state` out of the map; nullopt when there
  // was none or it was too old.
  std::optional<Pending> Take(const std::string& state);
  // Stores a new token, or the failure page.
  Finish Complete(Result<Token> token);
  // The token source's 401 handling for the user token.
  void ForgetUserToken(const std::string& access);
  Token StoredToken() const;

  // Constant after construction.
  config::Store& store_;
  const Options options_;
  const Mode mode_;
  const std::unique_ptr<AppTokens> app_tokens_;  // "direct" mode only
  const std::unique_ptr<IconCache> cache_;

  mutable std::mutex mu_;  // guards pending_ and session_
  std::map<std::string, Pending> pending_;
  Context session_ = Context::Background().WithCancel();

  // Serialises storing a token with clearing a refused one.
  std::mutex token_mu_;
};

}  // namespace kv::bnet
