/*
 * Builds the browser's sign-in address, trades an authorization code for a user token, and keeps
 * an application token from the client-credentials grant. Exchange and AppTokens::Get both go
 * through RequestToken, which posts the form with Basic authentication and turns the reply into a
 * Token or an error.
 */
#include "bnet/oauth.h"

#include "bnet/errors.h"
#include "bnet/token_reply.h"
#include "secret/sealer.h"

namespace kv::bnet {

namespace {

constexpr std::string_view kScope = "openid wow.profile";
constexpr std::chrono::seconds kDefaultLifetime{86400};

// The id and password are joined with ':' and base64-encoded, the Basic scheme of HTTP
// authentication.
std::string BasicAuth(const std::string& id, const std::string& password) {
  return "Basic " + secret::Base64Encode(id + ":" + password);
}

// The token request of both grants.
Result<Token> RequestToken(const Context& ctx, const std::string& oauth_host,
                           const std::string& client_id, const std::string& secret,
                           FormValues values, SystemTime now) {
  auto response = PostTokenRequest(
      ctx, oauth_host + "/token",
      {{"Authorization", BasicAuth(client_id, secret)},
       {"Content-Type", "application/x-www-form-urlencoded"}},
      FormEncode(std::move(values)));
  if (!response.ok()) return response.error();
  const TokenReply reply = ParseTokenReply(response->body);
  // A 200 counts only with a non-empty access_token. A missing, zero or negative expires_in gives
  // the 86400 s default; 7200 gives now + 7200 s.
  if (response->status == 200 && !reply.access_token.empty()) {
    const std::chrono::seconds lifetime =
        reply.expires_in.value_or(0) < 1 ? kDefaultLifetime
                                         : std::chrono::seconds(*reply.expires_in);
    return Token{reply.access_token, now + lifetime};
  }
  // The reason is chosen in order: error_description, then error, then the status line, such as
  // "400 Bad Request".
  std::string reason = !reply.error_description.empty() ? reply.error_description
                       : !reply.error.empty()           ? reply.error
                                                        : StatusLine(response->status);
  return Error("Battle.net sign-in failed: " + reason);
}

}  // namespace

std::string AuthorizeURL(const std::string& oauth_host, const std::string& client_id,
                         const std::string& redirect, const std::string& state) {
  return oauth_host + "/authorize?" +
         FormEncode({{"client_id", client_id},
                     {"redirect_uri", redirect},
                     {"response_type", "code"},
                     {"scope", std::string(kScope)},
                     {"state", state}});
}

Result<Token> Exchange(const Context& ctx, const std::string& oauth_host,
                       const std::string& client_id, const std::string& secret,
                       const std::string& code, const std::string& redirect, SystemTime now) {
  return RequestToken(ctx, oauth_host, client_id, secret,
                      {{"grant_type", "authorization_code"},
                       {"code", code},
                       {"redirect_uri", redirect},
                       {"scope", std::string(kScope)}},
                      now);
}

AppTokens::AppTokens(std::string oauth_host, std::string client_id, std::string secret,
                     Clock now)
    : oauth_host_(std::move(oauth_host)),
      client_id_(std::move(client_id)),
      secret_(std::move(secret)),
      now_(std::move(now)) {}

// The lock stays held across the fetch, so concurrent callers wait and then reuse the token the
// first one stored. On error, token_ is left unchanged.
Result<std::string> AppTokens::Get(const Context& ctx) {
  std::scoped_lock lock(mu_);
  if (Usable(token_, now_())) return token_.access;
  auto fresh = RequestToken(ctx, oauth_host_, client_id_, secret_,
                            {{"grant_type", "client_credentials"}}, now_());
  if (!fresh.ok()) return fresh.error();
  token_ = *std::move(fresh);
  return token_.access;
}

// Only the matching token is forgotten, so a refusal of a token already replaced does not drop its
// newer successor.
void AppTokens::Drop(const std::string& access) {
  std::scoped_lock lock(mu_);
  if (token_.access == access) token_ = Token{};
}

}  // namespace kv::bnet
