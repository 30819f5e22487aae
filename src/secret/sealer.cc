#include "secret/sealer.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/folders.h"
#include "platform/paths.h"

namespace kv::secret {
namespace {

constexpr std::string_view kSealPrefix = "seal:";
constexpr std::string_view kPlainPrefix = "plain:";
constexpr std::string_view kDpapiPrefix = "dpapi:";
constexpr size_t kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;

Status InitSodium() {
  static const int result = sodium_init();
  if (result < 0) return Error("can't start the cryptography library");
  return Ok();
}

}  // namespace

Sealer::Sealer(std::string key_path) : key_path_(std::move(key_path)) {}

Sealer Sealer::ForCurrentUser() { return Sealer(""); }

Result<std::string> Sealer::KeyPath() const {
  if (!key_path_.empty()) return key_path_;
  auto data = platform::UserDataDir();
  if (!data) return data.error();
  return *data + "/korvel-companion/seal.key";
}

Result<std::string> Sealer::LoadKey(const std::string& path, bool create) const {
  auto key = ReadWholeFile(path);
  if (key && key->size() == kKeySize) return key;
  if (key) return Error("the sealing key " + path + " is damaged");
  if (!create) return key.error();
  // Make the key in a temporary file and link it into place, so that two
  // copies starting at once agree on one key.
  const auto folder = std::filesystem::path(path).parent_path().string();
  if (auto made = MakeFolders(folder, 0700); !made) return made.error();
  std::string fresh(kKeySize, '\0');
  randombytes_buf(fresh.data(), fresh.size());
  const std::string temp = path + ".new-" + std::to_string(::getpid());
  if (auto s = WriteFileAtomic(temp, fresh, {.mode = 0600}); !s) return s.error();
  const int linked = ::link(temp.c_str(), path.c_str());
  const int err = errno;
  ::unlink(temp.c_str());
  if (linked != 0 && err != EEXIST) return PathError("link", path, err);
  key = ReadWholeFile(path);
  if (key && key->size() == kKeySize) return key;
  if (key) return Error("the sealing key " + path + " is damaged");
  return key.error();
}

Result<std::string> Sealer::Seal(const std::string& secret) const {
  if (auto s = InitSodium(); !s) return s.error();
  auto path = KeyPath();
  if (!path) return path.error();
  auto key = LoadKey(*path, /*create=*/true);
  if (!key) return key.error();
  std::string blob(kNonceSize + secret.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(blob.data());
  randombytes_buf(nonce, kNonceSize);
  unsigned long long cipher_len = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      nonce + kNonceSize, &cipher_len, reinterpret_cast<const unsigned char*>(secret.data()),
      secret.size(), nullptr, 0, nullptr, nonce, reinterpret_cast<const unsigned char*>(key->data()));
  blob.resize(kNonceSize + cipher_len);
  sodium_memzero(key->data(), key->size());
  return std::string(kSealPrefix) + Base64Encode(blob);
}

Result<std::string> Sealer::Open(const std::string& sealed) const {
  if (sealed.empty()) return std::string();
  const std::string_view text(sealed);
  if (text.starts_with(kPlainPrefix)) return std::string(text.substr(kPlainPrefix.size()));
  if (text.starts_with(kDpapiPrefix)) {
    auto blob = Base64Decode(text.substr(kDpapiPrefix.size()));
    if (!blob) return blob.error();
    // Protected by Windows for a Windows user: nobody here can open it.
    return Error(std::string(kOtherUser));
  }
  if (!text.starts_with(kSealPrefix)) return Error("unknown secret format");
  auto blob = Base64Decode(text.substr(kSealPrefix.size()));
  if (!blob) return blob.error();
  if (auto s = InitSodium(); !s) return s.error();
  // Without a place for keys this user has none: say why.
  auto path = KeyPath();
  if (!path) return path.error();
  auto key = LoadKey(*path, /*create=*/false);
  if (!key || blob->size() < kNonceSize + crypto_aead_xchacha20poly1305_ietf_ABYTES) {
    return Error(std::string(kOtherUser));
  }
  const auto* nonce = reinterpret_cast<const unsigned char*>(blob->data());
  std::string secret(blob->size() - kNonceSize, '\0');
  unsigned long long secret_len = 0;
  const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(
      reinterpret_cast<unsigned char*>(secret.data()), &secret_len, nullptr, nonce + kNonceSize,
      blob->size() - kNonceSize, nullptr, 0, nonce, reinterpret_cast<const unsigned char*>(key->data()));
  sodium_memzero(key->data(), key->size());
  if (rc != 0) return Error(std::string(kOtherUser));
  secret.resize(secret_len);
  return secret;
}

}  // namespace kv::secret
