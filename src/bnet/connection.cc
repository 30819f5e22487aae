/*
 * Drives Battle.net sign-in and builds the clients that use its token. StartSignIn records a
 * Pending under a random state and returns the address to open; the browser returns to Callback in
 * direct mode or Done in server mode, which take that Pending once and hand the token to Complete
 * for storing. mu_ guards the pending sign-ins and the session context, and token_mu_ keeps token
 * writes from interleaving.
 */
#include "bnet/connection.h"

#include <cstdlib>

#include <fmt/format.h>

#include "bnet/broker.h"
#include "bnet/errors.h"
#include "bnet/page.h"
#include "bnet/token.h"

namespace kv::bnet {

namespace {

constexpr std::string_view kExpiredPage =
    "That sign-in link has expired. Start again from Wayloom Companion.";
constexpr std::string_view kCancelledPage = "Battle.net sign-in was cancelled.";
constexpr std::string_view kSignedInPage =
    "Signed in to Battle.net. You can close this tab and go back to Wayloom Companion.";
constexpr std::string_view kFailedPrefix = "Battle.net sign-in failed: ";

// An unset variable reads as empty, which ChooseMode treats as not configured.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

Finish PageOf(int status, std::string_view message) {
  Finish finish;
  finish.status = status;
  finish.html = SignInPage(message);
  return finish;
}

}  // namespace

std::string_view ModeName(Mode mode) {
  switch (mode) {
    case Mode::kDirect: return "direct";
    case Mode::kServer: return "server";
    // kOff breaks out, so it and any value outside the enum read as "off".
    case Mode::kOff: break;
  }
  return "off";
}

Credentials Credentials::FromEnvironment() {
  return {Env("BLIZZARD_CLIENT_ID"), Env("BLIZZARD_CLIENT_SECRET"), BrokerBase()};
}

Mode ChooseMode(const Credentials& credentials) {
  // Direct needs both id and secret and wins over the broker; one of them alone falls through to
  // server mode or off.
  if (!credentials.client_id.empty() && !credentials.client_secret.empty()) return Mode::kDirect;
  if (!credentials.broker.empty()) return Mode::kServer;
  return Mode::kOff;
}

// App tokens exist only in direct mode, and the icon cache gets its clients through ProfileClient
// rather than holding a fixed one.
Connection::Connection(config::Store& store, Options options)
    : store_(store),
      options_(std::move(options)),
      mode_(ChooseMode(options_.credentials)),
      app_tokens_(mode_ == Mode::kDirect
                      ? std::make_unique<AppTokens>(options_.endpoints.oauth_host,
                                                    options_.credentials.client_id,
                                                    options_.credentials.client_secret,
                                                    options_.now)
                      : nullptr),
      cache_(std::make_unique<IconCache>(
          store.CacheDir() + "/bnet", [this] { return ProfileClient(); },
          IconCache::Options{options_.endpoints, options_.now})) {
  cache_->Prune();
}

Result<std::string> Connection::StartSignIn(int port) {
  if (mode_ == Mode::kOff) return Error("this build can't sign in to Battle.net");
  // The state keys the pending sign-in and lets the browser's return find it; the verifier stays
  // here and reaches the broker only in server mode.
  const std::string state = RandomHex(16);
  Pending pending;
  pending.verifier = RandomHex(32);
  pending.region = store_.Settings().bnetRegion;
  pending.created = options_.now();
  std::string address;
  if (mode_ == Mode::kDirect) {
    // A non-empty redirect marks a direct sign-in: Callback accepts only those and Done only the
    // ones without, so a state can't finish through the other route.
    pending.redirect = fmt::format("http://localhost:{}/bnet/callback", port);
    address = AuthorizeURL(options_.endpoints.oauth_host, options_.credentials.client_id,
                           pending.redirect, state);
  } else {
    address = BrokerLoginURL(options_.credentials.broker, pending.region, port, state,
                             pending.verifier);
  }
  std::scoped_lock lock(mu_);
  // Expired entries are pruned on each new sign-in, measured from the new one's time, so abandoned
  // sign-ins don't pile up.
  std::erase_if(pending_, [&](const auto& entry) {
    return pending.created - entry.second.created > kPendingLife;
  });
  pending_[state] = std::move(pending);
  return address;
}

std::optional<Connection::Pending> Connection::Take(const std::string& state) {
  const SystemTime now = options_.now();
  std::scoped_lock lock(mu_);
  const auto it = pending_.find(state);
  if (it == pending_.end()) return std::nullopt;
  Pending pending = std::move(it->second);
  // The entry is erased before the age check, so every state is used at most once, even when it
  // has expired.
  pending_.erase(it);
  if (now - pending.created > kPendingLife) return std::nullopt;
  return pending;
}

Finish Connection::Callback(const Context& ctx, const Redirect& redirect) {
  const auto pending = Take(redirect.state);
  if (!pending || pending->redirect.empty()) return PageOf(400, kExpiredPage);
  // The pending sign-in was already taken, so a cancelled one can't be resumed with this state.
  if (!redirect.error.empty()) return PageOf(200, kCancelledPage);
  return Complete(Exchange(ctx, options_.endpoints.oauth_host, options_.credentials.client_id,
                           options_.credentials.client_secret, redirect.code, pending->redirect,
                           options_.now()));
}

Finish Connection::Done(const Context& ctx, const Redirect& redirect) {
  const auto pending = Take(redirect.state);
  if (!pending || !pending->redirect.empty()) return PageOf(400, kExpiredPage);
  if (!redirect.error.empty()) return PageOf(200, kCancelledPage);
  return Complete(BrokerToken(ctx, options_.credentials.broker, redirect.handoff,
                              pending->verifier, options_.now()));
}

Finish Connection::Complete(Result<Token> token) {
  Status stored = Ok();
  if (token.ok()) {
    // The token is stored under token_mu_ so ForgetUserToken's compare-and-clear can't interleave
    // with it.
    std::scoped_lock lock(token_mu_);
    stored = store_.SetBnetToken(token->access, token->expires);
  }
  if (!token.ok() || !stored.ok()) {
    const Error& error = token.ok() ? stored.error() : token.error();
    std::string reason = error.Text();
    // The OAuth host's errors already say what failed.
    if (reason.starts_with(kFailedPrefix)) reason.erase(0, kFailedPrefix.size());
    // Example: "Battle.net sign-in failed: bad code" stays as it is instead of carrying the prefix
    // twice.
    const std::string message = std::string(kFailedPrefix) + reason;
    Finish finish = PageOf(502, message);
    finish.log = message;
    return finish;
  }
  Finish finish = PageOf(200, kSignedInPage);
  finish.signed_in = true;
  finish.log = "Signed in to Battle.net.";
  return finish;
}

Token Connection::StoredToken() const {
  auto stored = store_.BnetToken();
  // A store read error gives an empty Token.
  if (!stored.ok()) return {};
  return {stored->token, stored->expires};
}

void Connection::ForgetUserToken(const std::string& access) {
  // token_mu_ is held across the read and the clear, so both see the same stored token.
  std::scoped_lock lock(token_mu_);
  // A newer sign-in may have stored another token since this one was read.
  if (StoredToken().access != access) return;
  (void)store_.SetBnetToken("", SystemTime{});
}

std::shared_ptr<const Client> Connection::ProfileClient() {
  const std::string region = store_.Settings().bnetRegion;
  const Token user = StoredToken();
  // Without a usable user token, only direct mode's app tokens can serve, so the other modes get
  // no client.
  if (!Usable(user, options_.now()) && app_tokens_ == nullptr) return nullptr;
  TokenSource source;
  // user is captured by value: the client keeps the token read now, and once that expires it falls
  // back to app tokens or kSignInExpired.
  source.get = [this, user](const Context& ctx) -> Result<std::string> {
    if (Usable(user, options_.now())) return user.access;
    if (app_tokens_ != nullptr) return app_tokens_->Get(ctx);
    return kSignInExpired;
  };
  source.refused = [this, user](const std::string& access) {
    // A refused user token is cleared from the store only if it is still the stored one; any other
    // token is passed to app_tokens_->Drop.
    if (access == user.access) {
      ForgetUserToken(access);
    } else if (app_tokens_ != nullptr) {
      app_tokens_->Drop(access);
    }
  };
  return std::make_shared<const Client>(region, std::move(source), options_.endpoints);
}

bool Connection::Connected() const { return Usable(StoredToken(), options_.now()); }

// Direct mode can do lookups without a user sign-in, through app tokens.
bool Connection::Lookups() const { return Connected() || app_tokens_ != nullptr; }

std::optional<SystemTime> Connection::Expires() const {
  const Token token = StoredToken();
  if (!Usable(token, options_.now())) return std::nullopt;
  return token.expires;
}

Status Connection::SignOut() {
  {
    std::scoped_lock lock(mu_);
    // Cancelling the session ends the work that uses Session()'s context; a fresh one is put in
    // place for later work.
    session_.Cancel();
    session_ = Context::Background().WithCancel();
  }
  Status cleared;
  {
    std::scoped_lock lock(token_mu_);
    cleared = store_.ClearBnet();
  }
  // The cache is cleared even when clearing the store failed; the store's error is reported first.
  Status deleted = cache_->Clear();
  if (!cleared.ok()) return cleared;
  return deleted;
}

Context Connection::Session() const {
  std::scoped_lock lock(mu_);
  // Returned by copy under mu_, since SignOut replaces it.
  return session_;
}

}  // namespace kv::bnet
