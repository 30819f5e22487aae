// For the update tests: a release-signing key pair made fresh per test, and
// the Base64 texts a release host would serve.
#pragma once

#include <string>
#include <string_view>

#include "update/manifest.h"

namespace kv::update::testing {

class TestSigner {
 public:
  TestSigner();

  // The public key as a build carries it: standard Base64, 44 characters.
  std::string KeyText() const;
  UpdateKey Key() const { return public_key_; }
  // The raw 64-byte signature over `bytes`, and its Base64 text.
  std::string RawSign(std::string_view bytes) const;
  std::string Sign(std::string_view bytes) const;

 private:
  UpdateKey public_key_{};
  std::array<uint8_t, 64> secret_key_{};
};

std::string Base64(std::string_view bytes);
// The program at `binary` (korvel-companion-versioned) made to report
// `version`: a trailer line its start-up reads.
std::string VersionedProgram(const std::string& binary, const std::string& version);
// The SHA-256 of `bytes` as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace kv::update::testing
