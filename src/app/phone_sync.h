// The phone page's bookkeeping and its upload call: the kick that every
// dashboard change sends, the digest and time of the last successful
// upload, the last error, and the rules for when to send again. Owned by
// the application core, whose loop does the sending; safe from any thread
// (one lock of its own, never held during an upload).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/json_record.h"
#include "base/result.h"
#include "base/signal.h"
#include "base/time_text.h"

namespace kv::app {

// The account service answered 401: the sign-in ended.
inline constexpr Sentinel kSignedOutOfAccount{"signed out"};

inline constexpr auto kPhoneResend = std::chrono::hours(6);
inline constexpr auto kPhoneLookEvery = std::chrono::seconds(300);
inline constexpr auto kPhoneSpacing = std::chrono::seconds(15);
inline constexpr auto kPhoneSendLimit = std::chrono::seconds(30);
inline constexpr size_t kPhoneReplyBytes = 64 << 10;

// The phone page as the dashboard shows it.
struct phonePageView {
  std::string url;     // the maker's phone page
  bool on = false;     // the phoneOff setting is off
  int64_t sentAt = 0;  // Unix seconds of the last successful upload; 0 for none
  std::string error;
};
KV_JSON_FIELDS(phonePageView,
    json::Field("url", &phonePageView::url),
    json::Field("on", &phonePageView::on),
    json::Field("sentAt", &phonePageView::sentAt, json::kOmitEmpty),
    json::Field("error", &phonePageView::error, json::kOmitEmpty))

// PUT (with `body`, gzip-compressed) or DELETE (body none) of
// `server`/v1/account/phone with the account token, within 30 seconds.
// 401 fails with kSignedOutOfAccount; 404 and 405 count as success (a
// service without the phone page); another status of 300 or more fails
// with "Wayloom server error (%d)"; a transport failure with "can't reach
// Wayloom".
Status phoneSend(const Context& ctx, const std::string& server, const std::string& method,
                 const std::string& token, const std::optional<std::string>& body);

// SHA-256 of the upload's JSON text, as lowercase hex.
std::string PhoneDigest(std::string_view upload_json);

// How long a sync must still wait so that syncs start at least 15 seconds
// apart; zero when none ran yet or the spacing has passed.
std::chrono::steady_clock::duration SpacingWait(std::optional<std::chrono::steady_clock::time_point> last_start,
                                                std::chrono::steady_clock::time_point now);

class PhoneState {
 public:
  explicit PhoneState(std::function<SystemTime()> now = [] { return std::chrono::system_clock::now(); })
      : now_(std::move(now)) {}

  // Asks the loop for a sync; never blocks, and kicks waiting fold into one.
  void Kick() { kick_.notify(); }
  Signal& Kicks() { return kick_; }

  // Whether an upload with `digest` is due: it differs from the last one
  // sent, or that one is 6 hours old.
  bool Due(const std::string& digest) const;
  // An upload with `digest` succeeded now: remembered, error cleared.
  void Sent(const std::string& digest);
  void Failed(std::string error);
  // Forgets the last upload and error, so the next sync uploads.
  void Forget();

  int64_t SentAt() const;
  std::string LastError() const;

 private:
  const std::function<SystemTime()> now_;
  Signal kick_;
  mutable std::mutex mu_;  // guards the members below
  std::string hash_;
  std::optional<SystemTime> sent_at_;
  std::string error_;
};

}  // namespace kv::app
