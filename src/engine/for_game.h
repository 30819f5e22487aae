// The game's copy of an inbox: the game's add-on policy allows no
// advertising, payment or donation requests inside the game, so texts that
// look like one are replaced or dropped before the inbox file is written.
// The dashboard keeps the unfiltered advice. Pure functions, safe from any
// thread.
#pragma once

#include <string_view>

#include "contract/inbox.h"

namespace kv::engine {

// Whether `text` speaks of payment: subscriptions, prices, checkout,
// donations and the like (case-insensitive).
bool MentionsPayment(std::string_view text);
// Whether `text` names the coach as a word (case-insensitive).
bool MentionsCoach(std::string_view text);

// A filtered copy of `inbox` for the game.
contract::Inbox forGame(const contract::Inbox& inbox);

}  // namespace kv::engine
