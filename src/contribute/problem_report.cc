/*
 * Checks what the player attaches to a problem report and sends the report to the service.
 * CheckScreenshot strips a data-URL prefix, then decodes the Base64 piece by piece to learn the
 * picture's size and first bytes, and names the picture by its kind. Described counts characters
 * rather than bytes. SendProblemReport posts the payload and fails only when the address is barred
 * or the exchange fails. It reduces any reply to its status plus an id and error text, both
 * cleaned and capped.
 */
#include "contribute/problem_report.h"

#include <algorithm>
#include <chrono>

#include <sodium.h>

#include "base/go_text.h"
#include "base/http_client.h"
#include "contract/clean.h"
#include "contribute/service_addresses.h"

namespace kv::contribute {

namespace {

// The exchange's context ends after 45 s, before the request's own 50 s timeout.
constexpr auto kIssueDeadline = std::chrono::seconds(45);
constexpr auto kIssueTimeout = std::chrono::seconds(50);
// Replies are read up to 64 KiB; the id and error are then cut far shorter.
constexpr size_t kMaxAnswer = 65536;
constexpr size_t kMaxAnswerId = 64;
constexpr size_t kMaxAnswerError = 300;

constexpr std::string_view kTooBig = "that screenshot is too big: pick one under 4 MB";

// The picture's extension by its first bytes, or "" for anything else.
std::string_view PictureExtension(std::string_view bytes) {
  // Matched against the decoded head, which holds up to 16 bytes: enough for each signature here.
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ".png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return ".jpg";
  // WebP needs 12 bytes: "RIFF" at the start and "WEBP" at offset 8.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return ".webp";
  return "";
}

// A text from the service as the page may show it: valid UTF-8, printable,
// on one line, at most `max_bytes`.
std::string ServiceText(std::string_view text, size_t max_bytes) {
  return contract::Clean(text, max_bytes);
}

struct serviceAnswer {
  std::string id;
  std::string error;
};
KV_JSON_FIELDS(serviceAnswer, json::Field("id", &serviceAnswer::id), json::Field("error", &serviceAnswer::error))

}  // namespace

bool Described(std::string_view text) {
  const std::string_view trimmed = contract::TrimSpace(text);
  size_t characters = 0;
  // Counts code points by stepping over each decoded rune's width: five two-byte letters are ten
  // bytes but five characters.
  for (size_t at = 0; at < trimmed.size(); ++characters) {
    size_t width = 0;
    decode_rune(trimmed.substr(at), width);
    at += width;
  }
  return characters >= 5;
}

Result<issueShot> CheckScreenshot(issueShot shot) {
  const Error unreadable("that screenshot couldn't be read: pick it again");
  std::string& data = shot.data;
  if (data.starts_with("data:")) {
    const size_t comma = data.find(',');
    // Only a Base64 data URL is accepted: a missing comma, or a prefix without ";base64", makes
    // the shot unreadable.
    if (comma == std::string::npos || std::string_view(data).substr(0, comma).find(";base64") == std::string::npos) {
      return unreadable;
    }
    data.erase(0, comma + 1);
  }
  // Base64 of 4 MiB is at most this long; anything longer is too big
  // however it decodes.
  if (data.size() > (kMaxScreenshotBytes + 2) / 3 * 4) return Error(std::string(kTooBig));
  // Padded standard Base64 always comes in groups of four characters.
  if (data.size() % 4 != 0) return unreadable;
  // Decoded piece by piece: the picture's bytes are never held whole, only
  // its first bytes (for its kind) and its size.
  constexpr size_t kPiece = 4096;  // characters; a multiple of 4
  // One piece of 4096 characters decodes to at most 3072 bytes.
  unsigned char bytes[kPiece / 4 * 3];
  std::string head;
  size_t size = 0;
  for (size_t at = 0; at < data.size(); at += kPiece) {
    const std::string_view piece = std::string_view(data).substr(at, kPiece);
    size_t decoded = 0;
    const char* end = nullptr;
    if (sodium_base642bin(bytes, sizeof bytes, piece.data(), piece.size(), nullptr, &decoded, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != piece.data() + piece.size() || (decoded < sizeof bytes && at + kPiece < data.size())) {
      return unreadable;
    }
    // Only the first piece that yields bytes fills the head; later pieces add to the size alone.
    if (head.empty()) head.assign(reinterpret_cast<const char*>(bytes), std::min<size_t>(decoded, 16));
    size += decoded;
  }
  // The character cap lets through up to 5592408 characters, which can hold a couple of bytes more
  // than 4 MiB. Exactly 4 MiB plus one byte passes that cap and is refused here.
  if (size > kMaxScreenshotBytes) return Error(std::string(kTooBig));
  const std::string_view extension = PictureExtension(head);
  if (extension.empty()) return Error("that screenshot isn't a PNG, JPEG or WebP picture: pick another one");
  // The player's own file name is dropped; only the detected kind names the shot.
  shot.name = "screenshot" + std::string(extension);
  return shot;
}

Result<IssueAnswer> SendProblemReport(const Context& ctx, const std::string& server, std::string payload,
                                      const std::string& version) {
  http::Request request;
  request.method = "POST";
  request.url = server + "/v1/issues";
  // Refused before any connection when MayReach bars the address.
  if (!MayReach(request.url)) return Error("this test run may not reach " + server);
  request.headers = {{"Content-Type", "application/json"}, {"User-Agent", "WayloomCompanion/" + version}};
  request.body = std::move(payload);
  request.timeout = kIssueTimeout;
  request.max_reply = kMaxAnswer;
  // An over-long reply is cut rather than failed, so a status still comes back.
  request.over_cap = http::OverCap::kCut;
  auto reply = http::Client().Do(ctx.WithTimeout(kIssueDeadline), request);
  if (!reply) return reply.error();
  IssueAnswer answer;
  answer.status = reply->status;
  answer.statusLine = http::StatusLine(reply->status);
  // A body that isn't JSON, or whose fields don't fit, leaves id and error empty. Received() is
  // then false even on a 2xx status, as for an HTML page sent with 200.
  if (auto parsed = json::Parse(reply->body); parsed) {
    serviceAnswer fields;
    if (json::FromJson(*parsed, fields)) {
      // Example from the tests: 500 x's plus a control byte come back as 61 x's and "...", 64
      // bytes in all.
      answer.id = ServiceText(fields.id, kMaxAnswerId);
      answer.error = ServiceText(fields.error, kMaxAnswerError);
    }
  }
  return answer;
}

}  // namespace kv::contribute
