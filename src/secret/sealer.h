// Sealer: keeps secrets (API keys, account tokens) unreadable outside this
// user's account. On Linux sealed text is "seal:" + Base64 of a random nonce
// and the XChaCha20-Poly1305 ciphertext under a per-user key that lives
// outside the settings folder, so a copied settings file reveals nothing; on
// Windows it is "dpapi:" + Base64 of what CryptProtectData made for the
// signed-in user. Each system opens only its own seals (the other's read as
// another user's). Also opens the "plain:" and empty forms. Safe from any
// thread.
#pragma once

#include <string>

#include "base/result.h"
#include "secret/base64.h"

namespace kv::secret {

// The sentence for any sealed value this user cannot open.
inline constexpr std::string_view kOtherUser =
    "the saved API key belongs to another Windows user; enter it again";

class Sealer {
 public:
  // Uses the key file at `key_path`, made (0600, in a folder made 0700) on
  // the first seal; Windows needs no key file and ignores it.
  explicit Sealer(std::string key_path);
  // The key file of the current user, <user data folder>/korvel-companion/
  // seal.key, looked up only when a secret is sealed or opened: a store
  // that holds no sealed secret needs no user data folder.
  static Sealer ForCurrentUser();

  // Seals a non-empty secret.
  Result<std::string> Seal(const std::string& secret) const;
  // Opens any stored form: empty, "plain:", "seal:", "dpapi:".
  Result<std::string> Open(const std::string& sealed) const;

 private:
  Result<std::string> KeyPath() const;
  Result<std::string> LoadKey(const std::string& path, bool create) const;

  std::string key_path_;  // constant after construction; empty: the current user's
};

}  // namespace kv::secret
