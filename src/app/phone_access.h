// What a phone may not do: requests signed in with the phone token (and so
// every request from the home network) can't touch API keys, sign-ins,
// phone access itself, the addon install or updates, and get the dashboard
// state without secrets. Plain functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kv::app {

// The sentence a phone's request for `path` is refused with, whatever its
// method; "" when a phone may make it.
std::string PhoneRefusal(std::string_view path);

// The refusal of a settings change that switches phone access.
inline constexpr std::string_view kPhoneAccessRefusal =
    "open Wayloom Companion on your PC to change phone access; a phone can't";

}  // namespace kv::app
