// Hexadecimal digests: the text the usage report's content hash, character
// ids and the problem-report preview's digest are written in. Pure
// functions, safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv::contribute {

// The bytes as lower-case hexadecimal digits.
std::string LowerHex(const unsigned char* bytes, size_t size);
// The SHA-256 of `text` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view text);

}  // namespace kv::contribute
