/*
 * Fakes the account service on a ScriptedServer. The constructor registers each route, and `live`
 * runs each stateful answer under mu_, so the answers and the test-thread setters see the same
 * state one at a time. Login stores a code per e-mail, and Verify consumes it and issues a token
 * that maps to a new device id. Later calls find their device through DeviceOf, while Logout and
 * SignOutOthers drop tokens and device rows. Routes registered without an answer get the
 * Sent(true) default unless scripted.
 */
#include "support/fake_account.h"

#include <fmt/format.h>

#include "base/gzip.h"

namespace kv::testing {
namespace {

Scripted Reply(json::Json body) { return Scripted{200, body.dump()}; }

std::string Text(const json::Json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

}  // namespace

FakeAccount::FakeAccount() {
  SetDefault(Sent(true));
  // `live` wraps a pointer to a member answer in a callable that holds mu_ for the whole answer.
  auto live = [this](Scripted (FakeAccount::*answer)(const Recorded&)) {
    return [this, answer](const Recorded& request) {
      std::scoped_lock lock(mu_);
      return (this->*answer)(request);
    };
  };
  Route("POST", R"(/v1/coach/login)", live(&FakeAccount::Login));
  Route("POST", R"(/v1/coach/verify)", live(&FakeAccount::Verify));
  Route("POST", R"(/v1/coach/logout)", live(&FakeAccount::Logout));
  Route("GET", R"(/v1/coach/account)", live(&FakeAccount::Account));
  Route("GET", R"(/v1/account/sync)", live(&FakeAccount::GetSync));
  Route("PUT", R"(/v1/account/sync)", live(&FakeAccount::PutSync));
  Route("GET", R"(/v1/account/devices)", live(&FakeAccount::Devices));
  Route("POST", R"(/v1/account/devices/signout)", live(&FakeAccount::SignOutOthers));
  Route("POST", R"(/v1/coach/recap-email)");
  Route("PUT", R"(/v1/account/phone)");
  Route("DELETE", R"(/v1/account/phone)");
  Start();
}

std::vector<Recorded> FakeAccount::PhoneRequests() const {
  std::vector<Recorded> out;
  // Each record is copied, so unpacking its body leaves the stored request log unchanged.
  for (Recorded request : Requests()) {
    if (request.path != "/v1/account/phone") continue;
    if (request.Header("Content-Encoding") == "gzip") {
      // A body that fails to unpack is replaced by "<not gzip>".
      request.body = Gunzip(request.body, 64 << 20).value_or("<not gzip>");
    }
    out.push_back(std::move(request));
  }
  return out;
}

Scripted FakeAccount::Sent(bool sent) { return Scripted{200, json::Json{{"sent", sent}}.dump()}; }

Scripted FakeAccount::Error(int status, const std::string& message) {
  return Scripted{status, json::Json{{"error", {{"message", message}}}}.dump()};
}

std::string FakeAccount::SignIn(const std::string& device) {
  std::scoped_lock lock(mu_);
  // Id and token share one counter value. With next_ at 1 this gives "dev-1" and "token-1", next_
  // becomes 2, and `seen` is then 1765000000 + 2.
  const std::string id = fmt::format("dev-{}", next_);
  const std::string token = fmt::format("token-{}", next_++);
  tokens_[token] = id;
  devices_.push_back({id, device, 1765000000 + next_});
  return token;
}

void FakeAccount::SetGold(int64_t left, int64_t month, int64_t resets_at) {
  std::scoped_lock lock(mu_);
  gold_left_ = left;
  gold_month_ = month;
  resets_at_ = resets_at;
}

void FakeAccount::SetCoachModel(const std::string& api, const std::string& model) {
  std::scoped_lock lock(mu_);
  api_ = api;
  model_ = model;
}

void FakeAccount::SetSync(json::Json record) {
  std::scoped_lock lock(mu_);
  sync_ = std::move(record);
}

json::Json FakeAccount::Sync() const {
  std::scoped_lock lock(mu_);
  return sync_;
}

size_t FakeAccount::SignedIn() const {
  std::scoped_lock lock(mu_);
  return tokens_.size();
}

std::string FakeAccount::DeviceOf(const Recorded& request) const {
  const std::string header = request.Header("Authorization");
  if (!header.starts_with("Bearer ")) return {};
  // substr(7) drops the 7-character "Bearer " prefix. Callers already hold mu_, so no lock is
  // taken here.
  const auto found = tokens_.find(header.substr(7));
  return found == tokens_.end() ? std::string() : found->second;
}

Scripted FakeAccount::Login(const Recorded& request) {
  const std::string email = Text(request.Json(), "email");
  // Only an '@' is checked. A repeated Login for the same e-mail overwrites its entry, and the
  // code is always kCode.
  if (email.find('@') == std::string::npos) return Error(400, "That e-mail address doesn't look right.");
  codes_sent_[email] = kCode;
  return Reply({{"sent", true}});
}

Scripted FakeAccount::Verify(const Recorded& request) {
  const json::Json body = request.Json();
  const std::string email = Text(body, "email");
  const auto sent = codes_sent_.find(email);
  if (sent == codes_sent_.end()) return Error(400, "Ask for a new code first.");
  if (Text(body, "code") != sent->second) return Error(400, "That code isn't right.");
  // The code is erased, so a second Verify with it gets "Ask for a new code first." email_ keeps
  // the last verified e-mail.
  codes_sent_.erase(sent);
  email_ = email;
  const std::string id = fmt::format("dev-{}", next_);
  const std::string token = fmt::format("token-{}", next_++);
  tokens_[token] = id;
  devices_.push_back({id, Text(body, "device"), 1765000000 + next_});
  return Reply({{"token", token}, {"account", AccountRecord()}});
}

Scripted FakeAccount::Logout(const Recorded& request) {
  const std::string id = DeviceOf(request);
  if (id.empty()) return Error(401, "signed out");
  // Every token mapped to this device id is removed, along with the device's row.
  std::erase_if(tokens_, [&](const auto& entry) { return entry.second == id; });
  std::erase_if(devices_, [&](const Device& d) { return d.id == id; });
  return Reply({{"ok", true}});
}

Scripted FakeAccount::Account(const Recorded& request) {
  if (DeviceOf(request).empty()) return Error(401, "signed out");
  return Reply(AccountRecord());
}

json::Json FakeAccount::AccountRecord() const {
  json::Json account = {{"email", email_},      {"usedCents", 12},        {"capCents", 500},
                        {"goldLeft", gold_left_}, {"goldMonth", gold_month_}, {"requests", 7},
                        {"resetsAt", resets_at_}, {"model", model_}};
  if (!api_.empty()) account["api"] = api_;
  // syncRev appears only once the stored record has a non-zero rev; the initial rev is 0.
  if (sync_.value("rev", 0) != 0) account["syncRev"] = sync_["rev"];
  return account;
}

Scripted FakeAccount::GetSync(const Recorded& request) {
  if (DeviceOf(request).empty()) return Error(401, "signed out");
  return Reply(sync_);
}

Scripted FakeAccount::PutSync(const Recorded& request) {
  if (DeviceOf(request).empty()) return Error(401, "signed out");
  json::Json record = request.Json();
  if (!record.is_object()) return Error(400, "bad sync record");
  // The client's rev is ignored and the stored rev goes up by one, so the first PUT from rev 0
  // stores 1 and the next stores 2.
  record["rev"] = sync_.value("rev", 0) + 1;
  sync_ = record;
  return Reply({{"rev", sync_["rev"]}});
}

Scripted FakeAccount::Devices(const Recorded& request) {
  const std::string self = DeviceOf(request);
  if (self.empty()) return Error(401, "signed out");
  json::Json list = json::Json::array();
  for (const Device& d : devices_) {
    json::Json row = {{"id", d.id}, {"name", d.name}, {"seen", d.seen}};
    if (d.id == self) row["this"] = true;
    list.push_back(row);
  }
  return Reply({{"devices", list}});
}

Scripted FakeAccount::SignOutOthers(const Recorded& request) {
  const std::string self = DeviceOf(request);
  if (self.empty()) return Error(401, "signed out");
  // The call is refused unless the body carries "others": true.
  if (!request.Json().value("others", false)) return Error(400, "others must be true");
  const size_t before = devices_.size();
  std::erase_if(tokens_, [&](const auto& entry) { return entry.second != self; });
  std::erase_if(devices_, [&](const Device& d) { return d.id != self; });
  // With 3 devices, one of them the caller's, the answer is {"signedOut": 2}. Tokens of any other
  // device id are removed too.
  return Reply({{"signedOut", before - devices_.size()}});
}

}  // namespace kv::testing
