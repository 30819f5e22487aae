// Store: owns the settings folder and settings.json, the one file holding the
// user settings, the dashboard's port and token, sealed keys and tokens, and
// account and Battle.net bookkeeping. Every change is saved at once,
// atomically. One store per process; all methods are safe from any thread
// (one lock serialises reads, changes and saves; sealing, opening and
// environment lookups happen outside it).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"
#include "base/time_text.h"
#include "config/settings.h"
#include "secret/sealer.h"

namespace kv::config {

struct CoachCredentials {
  std::string token;
  std::string email;
};

struct BnetCredentials {
  std::string token;
  SystemTime expires{};
};

struct SyncState {
  int64_t revision = 0;
  bool keepKeys = false;
};

class Store {
 public:
  // The default settings folder: the user configuration folder joined with
  // "Korvel Companion".
  static Result<std::string> Dir();
  // Opens (creating when needed) the store in `folder`, with the current
  // user's sealing key.
  static Result<std::unique_ptr<Store>> Load(const std::string& folder);
  static Result<std::unique_ptr<Store>> Load(const std::string& folder, secret::Sealer sealer);

  // A copy of the user-editable record.
  config::Settings Settings() const;
  // Runs `change` on the live record, normalises it and saves. `change`
  // must not call back into the store.
  Status Update(const std::function<void(config::Settings&)>& change);

  int64_t Port() const;
  std::string Token() const;
  std::string Install() const;
  std::string LastReport() const;
  Status SetLastReport(const std::string& digest);

  Result<std::string> APIKey() const;
  Status SetAPIKey(const std::string& key);
  Result<std::string> ProviderKey(const std::string& provider) const;
  Status SetProviderKey(const std::string& provider, const std::string& key);
  // The stored key opened, ignoring the environment; empty when none or
  // when it cannot be opened.
  std::string SavedKey(const std::string& provider) const;

  SyncState Sync() const;
  Status SetSync(int64_t revision, bool keep_keys);
  Result<CoachCredentials> CoachToken() const;
  Status SetCoachToken(const std::string& token, const std::string& email);

  // The token phones on the home network sign in with, kept apart from
  // the dashboard's own token; made on first use.
  Result<std::string> PhoneToken();
  // Replaces the phone token, so every phone must scan the new code.
  Result<std::string> NewPhoneToken();

  Result<BnetCredentials> BnetToken() const;
  Status SetBnetToken(const std::string& token, SystemTime expires);
  std::map<std::string, std::string> BnetLinks() const;
  Status SetBnetLink(const std::string& key, const std::string& value);
  Status ClearBnet();

  const std::string& Folder() const { return folder_; }
  std::string SettingsPath() const;
  std::string StatePath() const;
  std::string GoalsPath() const;
  std::string CacheDir() const;

 private:
  Store(std::string folder, secret::Sealer sealer);
  // Seals outside the lock; empty stays empty.
  Result<std::string> SealOrEmpty(const std::string& secret) const;
  // Sets one sealed field and saves.
  Status StoreSealed(std::string SettingsFile::*field, const std::string& secret);
  Status SaveLocked();
  // Makes, seals and saves a new phone token; phone_mu_ is held.
  Result<std::string> MakePhoneToken();

  // Constant after construction.
  const std::string folder_;
  const secret::Sealer sealer_;

  mutable std::mutex mu_;
  SettingsFile file_;  // guarded by mu_
  // Held while the phone token is looked at and replaced, so two first
  // uses make one token.
  std::mutex phone_mu_;
};

}  // namespace kv::config
