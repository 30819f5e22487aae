// AccountState: what the companion knows of the player's Wayloom account
// besides what the settings store keeps: the account record, the last error,
// the address awaiting its code, the signed-in PCs, which sign-in work
// belongs to, and a keep-keys removal still owed to the account. Owned by the
// application core; safe from any thread (one lock, never held during a
// network call). The sync lock is separate: it orders pushes and pulls.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/account_records.h"

namespace kv::app {

class AccountState {
 public:
  // Which sign-in a piece of work belongs to; a sign-in and a sign-out each
  // begin a new one, and work of an older one stores nothing.
  using Generation = uint64_t;

  Generation Current() const;

  std::optional<CoachAccount> Account() const;
  std::string CodeSentTo() const;
  std::string Error() const;

  // A code went to `email`: the error is cleared.
  void CodeSent(std::string email);
  // A new sign-in with its first account record; returns its generation.
  Generation SignedIn(CoachAccount account);
  // A fresh account record: the error is cleared. False (and nothing
  // stored) when a sign-in or sign-out came since `generation`.
  bool SetAccount(Generation generation, CoachAccount account);
  void SetError(std::string text);
  // The sign-in ended (sign-out, or the service ended it): no record, no
  // code, no devices, `error` shown, and a new generation.
  void SignedOut(std::string error);
  // Replaces the device list unless a sign-in or sign-out came since.
  void SetDevices(Generation generation, std::vector<Device> devices);

  // Runs `store` under the lock unless a sign-in or sign-out came since
  // `generation`; false then. `store` may write the settings store but
  // must not call back into this object.
  bool IfCurrent(Generation generation, const std::function<void()>& store);

  // Keep-keys was turned off but the account may still hold the keys.
  // BeginKeysOff is true when no removal was owed yet.
  bool BeginKeysOff();
  bool KeysOffOwed() const;
  void KeysRemoved();

  // The view for the dashboard; the stored sign-in comes from the caller.
  coachView View(bool available, bool signed_in, std::string email, bool keep_keys) const;

  // Held for a whole push or pull, so they run strictly one after another.
  std::mutex& SyncLock() { return sync_; }

 private:
  std::mutex sync_;

  mutable std::mutex mu_;  // guards the members below
  Generation generation_ = 0;
  std::optional<CoachAccount> account_;
  std::string error_;
  std::string code_sent_to_;
  std::vector<Device> devices_;
  bool keys_off_owed_ = false;
};

}  // namespace kv::app
