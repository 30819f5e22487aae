// The maker's Battle.net broker, for "server" mode: it holds the client
// credentials and runs the OAuth flow; the companion proves with a verifier
// that it started the sign-in. Requests have a 20-second time-out and read
// at most 1 MiB of reply. Pure functions; safe from any thread.
#pragma once

#include <string>

#include "base/context.h"
#include "base/result.h"
#include "bnet/token.h"

namespace kv::bnet {

// base + "/bnet/login?" with challenge (of the verifier), port, region and
// state.
std::string BrokerLoginURL(std::string base, const std::string& region, int port,
                           const std::string& state, const std::string& verifier);

// POST base + "/bnet/token" with the handoff and the verifier. A reply
// without a usable lifetime (missing, not a number, 0 or below) fails:
// such a token could never be used.
Result<Token> BrokerToken(const Context& ctx, const std::string& base, const std::string& handoff,
                          const std::string& verifier, SystemTime now);

}  // namespace kv::bnet
