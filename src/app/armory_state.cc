/*
 * Keeps the armory data (account characters, per-key records, keys being read, an error text)
 * behind one mutex, with a generation number that Clear raises. Callers take Current() before slow
 * work and pass it back to SetAccount, Store or Save, which do nothing once a Clear has moved the
 * generation past it. Load restores saved JSON, and BeginRead and EndRead mark keys whose read is
 * in flight.
 */
#include "app/armory_state.h"

namespace kv::app {

ArmoryState::ArmoryState(std::function<int64_t()> now_unix) : now_unix_(std::move(now_unix)) {}

void ArmoryState::Load(std::string_view text) {
  ArmoryFile file;
  // Text that fails to decode leaves the current state untouched; decoding and filtering run
  // before the lock is taken.
  if (!json::Decode(text, file)) return;
  // A record survives only if it is non-null and its fetchedAt is strictly later than this cutoff.
  const int64_t oldest = now_unix_() - kArmoryLifeSeconds;
  std::map<std::string, Armory> records;
  for (auto& [key, record] : file.armory) {
    if (record && record->fetchedAt > oldest) records.emplace(key, std::move(*record));
  }
  std::scoped_lock lock(mu_);
  account_ = std::move(file.account);
  records_ = std::move(records);
}

ArmoryState::Generation ArmoryState::Current() const {
  std::scoped_lock lock(mu_);
  return generation_;
}

std::vector<bnet::AccountCharacter> ArmoryState::Account() const {
  std::scoped_lock lock(mu_);
  return account_;
}

bool ArmoryState::SetAccount(Generation generation, std::vector<bnet::AccountCharacter> account) {
  std::scoped_lock lock(mu_);
  if (generation != generation_) return false;
  account_ = std::move(account);
  return true;
}

std::map<std::string, Armory> ArmoryState::Records() const {
  std::scoped_lock lock(mu_);
  return records_;
}

std::optional<Armory> ArmoryState::Record(const std::string& key) const {
  std::scoped_lock lock(mu_);
  const auto found = records_.find(key);
  if (found == records_.end()) return std::nullopt;
  return found->second;
}

std::optional<Armory> ArmoryState::Store(Generation generation, const std::string& key, Armory fresh) {
  std::scoped_lock lock(mu_);
  if (generation != generation_) return std::nullopt;
  // A new key gets a default record here with no profile, so the else branch stores the fresh read
  // whole.
  auto& stored = records_[key];
  // A failed read (rate limit, a passing outage) keeps what an earlier
  // read of the same character found.
  if (!fresh.profile && stored.profile && stored.slug == fresh.slug) {
    stored.error = std::move(fresh.error);
  } else {
    stored = std::move(fresh);
  }
  return stored;
}

bool ArmoryState::BeginRead(const std::string& key) {
  std::scoped_lock lock(mu_);
  // Returns false if the key is already being read, so only one read per key runs until EndRead.
  return reading_.insert(key).second;
}

void ArmoryState::EndRead(const std::string& key) {
  std::scoped_lock lock(mu_);
  reading_.erase(key);
}

std::vector<std::string> ArmoryState::Reading() const {
  std::scoped_lock lock(mu_);
  return {reading_.begin(), reading_.end()};
}

std::string ArmoryState::Error() const {
  std::scoped_lock lock(mu_);
  return error_;
}

void ArmoryState::SetError(std::string text) {
  std::scoped_lock lock(mu_);
  error_ = std::move(text);
}

void ArmoryState::Clear() {
  std::scoped_lock lock(mu_);
  // Every generation handed out before this call now fails the checks in SetAccount, Store and
  // Save; reading_ is kept.
  ++generation_;
  account_.clear();
  records_.clear();
  error_.clear();
}

Status ArmoryState::Save(Generation generation, const std::function<Status(std::string_view)>& write) {
  ArmoryFile file;
  uint64_t stamp = 0;
  {
    std::scoped_lock lock(mu_);
    // A stale generation returns Ok without writing, so an earlier save cannot bring back cleared
    // data.
    if (generation != generation_) return Ok();
    file.account = account_;
    for (const auto& [key, record] : records_) file.armory.emplace(key, record);
    // The stamp is taken with the snapshot under the lock; encoding and writing then run outside
    // it.
    stamp = file_.Stamp();
  }
  const std::string text = json::Encode(file);
  return file_.Write(stamp, [&] { return write(text); });
}

}  // namespace kv::app
