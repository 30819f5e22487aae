/*
 * Sends the phone page to the account service and keeps the state that decides when to send again.
 * phoneSend builds the request, gzip-packing any body, and turns the reply status into a Status.
 * PhoneDigest hashes the upload JSON so that PhoneState::Due can tell when an upload is unchanged,
 * and SpacingWait paces sync starts. PhoneState keeps its digest, send time and error under one
 * mutex.
 */
#include "app/phone_sync.h"

#include <sodium.h>

#include <fmt/format.h>

#include "base/gzip.h"
#include "base/http_client.h"

namespace kv::app {

Status phoneSend(const Context& ctx, const std::string& server, const std::string& method,
                 const std::string& token, const std::optional<std::string>& body) {
  http::Request request;
  request.method = method;
  request.url = server + "/v1/account/phone";
  request.headers = {{"Authorization", "Bearer " + token}};
  if (body) {
    // A gzip failure returns before any network call is made.
    auto packed = Gzip(*body);
    if (!packed) return packed.error();
    request.body = std::move(*packed);
    request.headers.push_back({"Content-Type", "application/json"});
    request.headers.push_back({"Content-Encoding", "gzip"});
  }
  request.timeout = kPhoneSendLimit;
  request.max_reply = kPhoneReplyBytes;
  request.over_cap = http::OverCap::kCut;
  auto reply = http::Client().Do(ctx, request);
  if (!reply) return Error("can't reach Wayloom");
  if (reply->status == 401) return kSignedOutOfAccount;
  if (reply->status == 404 || reply->status == 405) return Ok();
  if (reply->status >= 300) return Error(fmt::format("Wayloom server error ({})", reply->status));
  return Ok();
}

std::string PhoneDigest(std::string_view upload_json) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(upload_json.data()), upload_json.size());
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::chrono::steady_clock::duration SpacingWait(std::optional<std::chrono::steady_clock::time_point> last_start,
                                                std::chrono::steady_clock::time_point now) {
  if (!last_start) return {};
  const auto since = now - *last_start;
  // Example: the last start was at 100 s and now is 105 s, so since is 5 s and the wait is 10 s;
  // from 115 s on, the wait is zero.
  return since >= kPhoneSpacing ? std::chrono::steady_clock::duration{} : kPhoneSpacing - since;
}

bool PhoneState::Due(const std::string& digest) const {
  std::scoped_lock lock(mu_);
  // Due is true for a new digest, when nothing was sent yet, or once kPhoneResend has passed since
  // the last success. Failed changes none of these, so an upload that failed stays due.
  return digest != hash_ || !sent_at_ || now_() - *sent_at_ >= kPhoneResend;
}

void PhoneState::Sent(const std::string& digest) {
  const SystemTime now = now_();
  std::scoped_lock lock(mu_);
  hash_ = digest;
  sent_at_ = now;
  error_.clear();
}

void PhoneState::Failed(std::string error) {
  std::scoped_lock lock(mu_);
  error_ = std::move(error);
}

void PhoneState::Forget() {
  std::scoped_lock lock(mu_);
  // sent_at_ is kept, so SentAt still reports the last success; the cleared hash alone makes the
  // next Due true.
  hash_.clear();
  error_.clear();
}

int64_t PhoneState::SentAt() const {
  std::scoped_lock lock(mu_);
  if (!sent_at_) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(sent_at_->time_since_epoch()).count();
}

std::string PhoneState::LastError() const {
  std::scoped_lock lock(mu_);
  return error_;
}

}  // namespace kv::app
