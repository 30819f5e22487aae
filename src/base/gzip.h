// Gzip: compressing a body for upload and reading a gzip body back, in
// memory. Plain functions over zlib; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kv {

// `data` as one gzip member at zlib's default level.
Result<std::string> Gzip(std::string_view data);
// The data of a gzip body; more than `limit` bytes of it fails.
Result<std::string> Gunzip(std::string_view body, size_t limit);

}  // namespace kv
