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

}  // namespace kv::bnet
