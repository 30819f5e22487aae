// The error values of the Battle.net module that callers compare by identity,
// and the rule that keeps texts from the outside services short. Constants
// and pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kv::bnet {

// The Profile API (or the image host) does not know what was asked for.
extern const Sentinel kNotFound;        // "not found in the Battle.net API"
// No usable token: the user token ran out or was refused, and there is no
// application token.
extern const Sentinel kSignInExpired;   // "Battle.net sign-in expired"
// The work belongs to a sign-in that has since been signed out of.
extern const Sentinel kSignedOut;       // "signed out"

// The most bytes of a text from an outside service (an error description, a
// reply body) that reach the page, the log or the state.
inline constexpr size_t kMaxOutsideText = 300;

// `text` with white space trimmed, cut to kMaxOutsideText bytes without
// splitting a UTF-8 character.
std::string OutsideText(std::string_view text);

// An HTTP status as its status line reads: "503 Service Unavailable".
std::string StatusLine(int status);

}  // namespace kv::bnet
