/*
 * Builds the broker's sign-in address and trades the broker's handoff for a token. Only the
 * verifier's challenge goes out in the address; BrokerToken later sends the verifier itself along
 * with the handoff.
 */
#include "bnet/broker.h"

#include "base/json_writer.h"
#include "bnet/errors.h"
#include "bnet/token_reply.h"

namespace kv::bnet {

std::string BrokerLoginURL(std::string base, const std::string& region, int port,
                           const std::string& state, const std::string& verifier) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  // Trailing slashes were stripped above, so a base ending in "//" still gets a single '/' before
  // "bnet/login".
  return base + "/bnet/login?" +
         FormEncode({{"challenge", Challenge(verifier)},
                     {"port", std::to_string(port)},
                     {"region", region},
                     {"state", state}});
}

Result<Token> BrokerToken(const Context& ctx, const std::string& base, const std::string& handoff,
                          const std::string& verifier, SystemTime now) {
  std::string body;
  {
    // The writer is scoped so the object is closed into body before body is moved into the
    // request.
    json::Writer out(body);
    out.BeginObject();
    out.Key("handoff");
    out.String(handoff);
    out.Key("verifier");
    out.String(verifier);
    out.EndObject();
  }
  auto response = PostTokenRequest(ctx, base + "/bnet/token",
                                   {{"Content-Type", "application/json"}}, std::move(body));
  if (!response.ok()) return response.error();
  const TokenReply reply = ParseTokenReply(response->body);
  // Success needs both status 200 and a non-empty access token; anything else goes to the error
  // branches.
  if (response->status == 200 && !reply.access_token.empty()) {
    // A token without a lifetime could never be used; the sign-in failed.
    if (reply.expires_in.value_or(0) < 1) {
      return Error("Wayloom server: the Battle.net token came without an expiry");
    }
    return Token{reply.access_token, now + std::chrono::seconds(*reply.expires_in)};
  }
  // The server's own error text wins over the bare status line.
  if (!reply.error.empty()) return Error(reply.error);
  return Error("Wayloom server: " + StatusLine(response->status));
}

}  // namespace kv::bnet
