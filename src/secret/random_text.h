// Random identifiers from the system's cryptographic source.
#pragma once

#include <string>

#include "base/result.h"

namespace kv::secret {

// `bytes` random bytes as 2*bytes lowercase hex digits.
Result<std::string> RandomHex(size_t bytes);

}  // namespace kv::secret
