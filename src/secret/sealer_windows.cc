#include <windows.h>
#include <dpapi.h>

#include "base/wide_text.h"
#include "secret/sealer.h"

namespace kv::secret {
namespace {

constexpr std::string_view kSealPrefix = "seal:";
constexpr std::string_view kPlainPrefix = "plain:";
constexpr std::string_view kDpapiPrefix = "dpapi:";

DATA_BLOB BlobOf(const std::string& bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Copies and frees what the data-protection functions returned.
std::string TakeBlob(DATA_BLOB& blob, bool wipe) {
  std::string out(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  if (wipe) ::SecureZeroMemory(blob.pbData, blob.cbData);
  ::LocalFree(blob.pbData);
  return out;
}

}  // namespace

// Windows protects the secret for the signed-in user itself; no key file.
Sealer::Sealer(std::string key_path) : key_path_(std::move(key_path)) {}

Sealer Sealer::ForCurrentUser() { return Sealer(""); }

Result<std::string> Sealer::Seal(const std::string& secret) const {
  DATA_BLOB in = BlobOf(secret);
  DATA_BLOB out{};
  if (!::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return Error("can't seal the secret: " + WindowsErrorText(::GetLastError()));
  }
  return std::string(kDpapiPrefix) + Base64Encode(TakeBlob(out, /*wipe=*/false));
}

Result<std::string> Sealer::Open(const std::string& sealed) const {
  if (sealed.empty()) return std::string();
  const std::string_view text(sealed);
  if (text.starts_with(kPlainPrefix)) return std::string(text.substr(kPlainPrefix.size()));
  if (text.starts_with(kSealPrefix)) {
    auto blob = Base64Decode(text.substr(kSealPrefix.size()));
    if (!blob) return blob.error();
    // Sealed with a key file on Linux: nobody here can open it.
    return Error(std::string(kOtherUser));
  }
  if (!text.starts_with(kDpapiPrefix)) return Error("unknown secret format");
  auto blob = Base64Decode(text.substr(kDpapiPrefix.size()));
  if (!blob) return blob.error();
  DATA_BLOB in = BlobOf(*blob);
  DATA_BLOB out{};
  if (!::CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return Error(std::string(kOtherUser));
  }
  return TakeBlob(out, /*wipe=*/true);
}

}  // namespace kv::secret
