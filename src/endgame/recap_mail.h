// Sending the weekly recap by e-mail through the maker's account service
// (POST /v1/coach/recap-email with the account's bearer token). Stateless;
// safe from any thread.
#pragma once

#include <chrono>
#include <string>

#include "base/context.h"
#include "base/result.h"

namespace kv::endgame {

inline constexpr std::chrono::seconds kRecapMailTimeout{30};

// Asks the service at `server` to e-mail `text` to the signed-in account;
// true when it says it sent it. A failed call is an error whose text is
// meant for the player.
Result<bool> SendRecapEmail(const Context& ctx, const std::string& server, const std::string& token,
                            const std::string& character, const std::string& text);

}  // namespace kv::endgame
