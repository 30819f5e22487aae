/*
 * Decodes the build's update key and checks a downloaded manifest. The detached signature is
 * verified over the exact manifest bytes before any JSON is parsed. Only after that are the fields
 * decoded and the version checked. The key and the signature both go through DecodeExact, which
 * requires the whole text to decode to exactly the expected size.
 */
#include "update/manifest.h"

#include <sodium.h>

#include "base/go_text.h"
#include "update/version.h"

namespace kv::update {
namespace {

std::string_view TrimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Decodes standard Base64 (with padding) into exactly `out.size()` bytes.
template <size_t N>
bool DecodeExact(std::string_view text, std::array<uint8_t, N>& out) {
  if (sodium_init() < 0) return false;
  // Room for one byte more, so a longer text is seen rather than cut.
  std::array<uint8_t, N + 3> buffer{};
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(buffer.data(), buffer.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != N) {
    return false;
  }
  std::copy_n(buffer.begin(), N, out.begin());
  return true;
}

}  // namespace

Result<UpdateKey> DecodeKey(std::string_view base64) {
  UpdateKey key{};
  if (!DecodeExact(base64, key)) return Error("this build has a bad update key");
  return key;
}

Result<Manifest> Verify(std::string_view manifest_bytes, std::string_view signature,
                        const UpdateKey& key) {
  std::array<uint8_t, crypto_sign_BYTES> sig{};
  // Whitespace around the signature text is trimmed. The manifest bytes are not trimmed, because
  // the signature covers them exactly.
  if (!DecodeExact(TrimSpace(signature), sig)) return Error("update signature is malformed");
  if (crypto_sign_verify_detached(sig.data(),
                                  reinterpret_cast<const unsigned char*>(manifest_bytes.data()),
                                  manifest_bytes.size(), key.data()) != 0) {
    return Error("update signature does not match: ignoring this update");
  }
  Manifest manifest;
  if (auto decoded = json::Decode(manifest_bytes, manifest); !decoded) {
    return Error::Wrap("update manifest is damaged", decoded.error());
  }
  if (!ParseVersion(manifest.version)) {
    return Error("update manifest has a bad version " + quote(manifest.version));
  }
  return manifest;
}

}  // namespace kv::update
