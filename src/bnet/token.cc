/*
 * Implements the network-free sign-in helpers: the expiry test with its margin, random hex that
 * stops the process when randomness fails, the SHA-256 challenge of a verifier, and form encoding
 * with sorted keys.
 */
#include "bnet/token.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sodium.h>

#include "secret/random_text.h"

namespace kv::bnet {

bool Usable(const Token& token, SystemTime now) {
  // The comparison is strict, so a token with exactly 60 seconds left is already unusable.
  return !token.access.empty() && token.expires - now > kTokenMargin;
}

std::string RandomHex(size_t n) {
  auto hex = secret::RandomHex(n);
  if (!hex.ok()) {
    // Without random state values a sign-in could be forged; stop here.
    std::fprintf(stderr, "random source failed: %s\n", hex.error().Text().c_str());
    std::abort();
  }
  return *std::move(hex);
}

std::string Challenge(std::string_view verifier) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()),
                     verifier.size());
  const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  std::string out(sodium_base64_encoded_len(sizeof digest, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), digest, sizeof digest, variant);
  // The encoded length counts a terminating NUL; cutting at it leaves 43 characters for the
  // 32-byte digest.
  out.resize(out.find('\0'));
  return out;
}

namespace {

void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // Space becomes '+', while '&' and '=' are escaped, so "x&y=z" becomes "x%26y%3Dz".
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

}  // namespace

std::string FormEncode(FormValues values) {
  // Stable sorting keeps repeated keys in their given order. The vector is taken by value, so the
  // caller's order is untouched.
  std::stable_sort(values.begin(), values.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  for (const auto& [key, value] : values) {
    if (!out.empty()) out += '&';
    AppendEscaped(out, key);
    out += '=';
    AppendEscaped(out, value);
  }
  return out;
}

}  // namespace kv::bnet
