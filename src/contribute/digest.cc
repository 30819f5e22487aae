/*
 * Hex-encodes bytes in lower case through libsodium, and hashes text with SHA-256 into that form.
 */
#include "contribute/digest.h"

#include <sodium.h>

namespace kv::contribute {

std::string LowerHex(const unsigned char* bytes, size_t size) {
  // One byte more than the digits, for the NUL that sodium_bin2hex writes; popping it leaves
  // exactly 2 × size characters.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();  // the terminating NUL
  return hex;
}

std::string Sha256Hex(std::string_view text) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return LowerHex(digest, sizeof digest);
}

}  // namespace kv::contribute
