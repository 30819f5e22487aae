/*
 * Hashes a snapshot's question and state text with libsodium's SHA-256 and keeps only the first 8
 * digest bytes.
 */
#include "engine/state_hash.h"

#include <sodium.h>

#include "advisor/state_text.h"

namespace kv::engine {

std::string StateHash(const contract::Snapshot& snapshot) {
  std::string input = snapshot.question;
  input.push_back('\0');
  input += advisor::StateText(snapshot);
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(input.data()), input.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 8; ++i) {
    // Each byte gives two digits, high nibble first, so 0xa7 becomes "a7".
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

}  // namespace kv::engine
