// The usage report's upload: gzip at the default level, then POST
// host/v1/reports. Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/context.h"
#include "base/result.h"

namespace kv::contribute {

// Compressed reports larger than this are not sent.
inline constexpr size_t kMaxCompressedReport = size_t{4} << 20;

// `data` as a gzip stream at zlib's default level.
std::string Gzip(std::string_view data);
// The data inside a gzip stream; fails on anything else.
Result<std::string> Gunzip(std::string_view data);

// Sends a report body to `host` (without a trailing "/"). Fails with "this
// build has no Wayloom server", "report is too large to send", "can't reach
// the Wayloom server: ..." or "Wayloom server answered <status line>".
Status Send(const Context& ctx, const std::string& host, std::string_view body);

}  // namespace kv::contribute
