// The rule every picture address passes before the companion fetches it:
// the expected scheme, no user information, no port (unless the endpoints
// name one), and a host that is one of the publisher's image domains or a
// sub-domain of one. Pure; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bnet/endpoints.h"

namespace kv::bnet {

bool AllowedImageURL(std::string_view address, const Endpoints& endpoints = BuiltInEndpoints());

// The address as the fetcher will send it (the parser's own rendering of
// what it checked), or nullopt when the rule refuses it. A relative address
// (a redirect's Location) is resolved against `base` first.
std::optional<std::string> CheckedImageURL(std::string_view address, const Endpoints& endpoints,
                                           std::string_view base = "");

}  // namespace kv::bnet
