#include "app/account_state.h"

namespace kv::app {

AccountState::Generation AccountState::Current() const {
  std::scoped_lock lock(mu_);
  return generation_;
}

std::optional<CoachAccount> AccountState::Account() const {
  std::scoped_lock lock(mu_);
  return account_;
}

std::string AccountState::CodeSentTo() const {
  std::scoped_lock lock(mu_);
  return code_sent_to_;
}

std::string AccountState::Error() const {
  std::scoped_lock lock(mu_);
  return error_;
}

void AccountState::CodeSent(std::string email) {
  std::scoped_lock lock(mu_);
  code_sent_to_ = std::move(email);
  error_.clear();
}

AccountState::Generation AccountState::SignedIn(CoachAccount account) {
  std::scoped_lock lock(mu_);
  account_ = std::move(account);
  error_.clear();
  code_sent_to_.clear();
  devices_.clear();
  keys_off_owed_ = false;
  return ++generation_;
}

bool AccountState::SetAccount(Generation generation, CoachAccount account) {
  std::scoped_lock lock(mu_);
  if (generation != generation_) return false;
  account_ = std::move(account);
  error_.clear();
  return true;
}

void AccountState::SetError(std::string text) {
  std::scoped_lock lock(mu_);
  error_ = std::move(text);
}

void AccountState::SignedOut(std::string error) {
  std::scoped_lock lock(mu_);
  account_.reset();
  error_ = std::move(error);
  code_sent_to_.clear();
  devices_.clear();
  keys_off_owed_ = false;
  ++generation_;
}

void AccountState::SetDevices(Generation generation, std::vector<Device> devices) {
  std::scoped_lock lock(mu_);
  if (generation == generation_) devices_ = std::move(devices);
}

bool AccountState::IfCurrent(Generation generation, const std::function<void()>& store) {
  std::scoped_lock lock(mu_);
  if (generation != generation_) return false;
  store();
  return true;
}

bool AccountState::BeginKeysOff() {
  std::scoped_lock lock(mu_);
  const bool first = !keys_off_owed_;
  keys_off_owed_ = true;
  return first;
}

bool AccountState::KeysOffOwed() const {
  std::scoped_lock lock(mu_);
  return keys_off_owed_;
}

void AccountState::KeysRemoved() {
  std::scoped_lock lock(mu_);
  keys_off_owed_ = false;
}

coachView AccountState::View(bool available, bool signed_in, std::string email, bool keep_keys) const {
  coachView view;
  view.available = available;
  view.signedIn = signed_in;
  view.email = std::move(email);
  view.keepKeys = signed_in && keep_keys;
  std::scoped_lock lock(mu_);
  view.codeSentTo = code_sent_to_;
  view.error = error_;
  if (signed_in) {
    view.account = account_;
    view.devices = devices_;
  }
  return view;
}

}  // namespace kv::app
