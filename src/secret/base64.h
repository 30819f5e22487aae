// Standard Base64 with padding, the text form of sealed secrets and of
// signed data. Pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kv::secret {

std::string Base64Encode(std::string_view bytes);
// The decoder, with Go's error wording ("illegal base64 data at input byte N").
Result<std::string> Base64Decode(std::string_view text);

}  // namespace kv::secret
