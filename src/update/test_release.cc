/*
 * Test helpers built on libsodium. TestSigner makes a fresh Ed25519 key pair when it is
 * constructed and signs bytes with a detached signature; KeyText and Sign turn the key and
 * signatures into Base64 text. Base64 uses the standard padded alphabet. Sha256Hex gives
 * lower-case hex digits, and VersionedProgram appends a version trailer line to a program's bytes.
 */
#include "update/test_release.h"

#include <sodium.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "base/atomic_file.h"

namespace kv::update::testing {

TestSigner::TestSigner() {
  // Keys can't be made until sodium_init succeeds, and no test can run without them, so a failure
  // aborts.
  if (sodium_init() < 0) std::abort();
  crypto_sign_keypair(public_key_.data(), secret_key_.data());
}

std::string TestSigner::KeyText() const {
  return Base64(std::string_view(reinterpret_cast<const char*>(public_key_.data()), public_key_.size()));
}

std::string TestSigner::RawSign(std::string_view bytes) const {
  std::string sig(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       secret_key_.data());
  return sig;
}

std::string TestSigner::Sign(std::string_view bytes) const { return Base64(RawSign(bytes)); }

std::string Base64(std::string_view bytes) {
  // The encoded length counts a terminating NUL. For example, a 32-byte public key gives 45, so
  // after the pop_back below KeyText is 44 characters.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating NUL
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char hex[crypto_hash_sha256_BYTES * 2 + 1];
  sodium_bin2hex(hex, sizeof(hex), digest, sizeof(digest));
  // hex holds 64 digits plus the NUL that sodium_bin2hex writes, and the returned string ends at
  // that NUL.
  return hex;
}

std::string VersionedProgram(const std::string& binary, const std::string& version) {
  auto bytes = ReadWholeFile(binary);
  EXPECT_TRUE(bytes.ok()) << bytes.error().Text();
  // If the binary can't be read the test is already marked failed, and the trailer is added to an
  // empty string.
  return bytes.value_or("") + "\nKV_TEST_VERSION=" + version + "\n";
}

}  // namespace kv::update::testing
