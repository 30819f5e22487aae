/*
 * Posts the character and recap text as JSON to the service at `server` and turns the reply into
 * either the service's sent flag or an error meant for the player. A transport failure, a 401, any
 * other non-2xx status and a 2xx body that cannot be read each get their own message.
 */
#include "endgame/recap_mail.h"

#include <fmt/format.h>

#include "advisor/service_error.h"
#include "base/http_client.h"
#include "base/json_record.h"

namespace kv::endgame {
namespace {

// Replies are capped at 64 << 10 = 65536 bytes.
constexpr size_t kMaxReply = 64 << 10;

struct recapMail {
  std::string character;
  std::string text;
};
KV_JSON_FIELDS(recapMail,
    json::Field("character", &recapMail::character),
    json::Field("text", &recapMail::text))

struct recapMailAnswer {
  // Kept optional so that a reply without "sent" can be told apart from one saying false.
  std::optional<bool> sent;
};
KV_JSON_FIELDS(recapMailAnswer, json::Field("sent", &recapMailAnswer::sent))

}  // namespace

Result<bool> SendRecapEmail(const Context& ctx, const std::string& server, const std::string& token,
                            const std::string& character, const std::string& text) {
  http::Request request;
  request.method = "POST";
  request.url = server + "/v1/coach/recap-email";
  request.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}};
  request.body = json::Encode(recapMail{character, text});
  request.timeout = kRecapMailTimeout;
  request.max_reply = kMaxReply;
  auto reply = http::Client().Do(ctx, request);
  if (!reply) {
    return Error::Wrap("can't reach the Wayloom service: check your internet connection", reply.error());
  }
  // The 401 is checked before the range test, so an ended sign-in gets its own message rather than
  // the service's text.
  if (reply->status == 401) return Error("your Wayloom sign-in has ended: sign in again in Settings");
  if (reply->status < 200 || reply->status > 299) {
    if (auto message = advisor::ServiceErrorMessage(reply->body); !message.empty()) return Error(message);
    return Error(fmt::format("the Wayloom service returned an error ({})", reply->status));
  }
  recapMailAnswer answer;
  if (auto decoded = json::Decode(reply->body, answer); !decoded || !answer.sent) {
    return Error("the Wayloom service gave an answer this program doesn't understand");
  }
  return *answer.sent;
}

}  // namespace kv::endgame
