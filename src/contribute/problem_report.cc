#include "contribute/problem_report.h"

#include <chrono>

#include <sodium.h>

#include "base/go_text.h"
#include "base/http_client.h"
#include "contract/clean.h"
#include "contribute/service_addresses.h"

namespace kv::contribute {

namespace {

constexpr auto kIssueDeadline = std::chrono::seconds(45);
constexpr auto kIssueTimeout = std::chrono::seconds(50);
constexpr size_t kMaxAnswer = 65536;
constexpr size_t kMaxAnswerId = 64;
constexpr size_t kMaxAnswerError = 300;

constexpr std::string_view kTooBig = "that screenshot is too big: pick one under 4 MB";

// The picture's extension by its first bytes, or "" for anything else.
std::string_view PictureExtension(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return ".png";
  if (bytes.starts_with("\xFF\xD8\xFF")) return ".jpg";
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
  for (size_t at = 0; at < trimmed.size(); ++characters) {
    size_t width = 0;
    decode_rune(trimmed.substr(at), width);
    at += width;
  }
  return characters >= 5;
}

Result<issueShot> CheckScreenshot(const issueShot& shot) {
  std::string_view data = shot.data;
  if (data.starts_with("data:")) {
    const size_t comma = data.find(',');
    if (comma == std::string_view::npos || data.substr(0, comma).find(";base64") == std::string_view::npos) {
      return Error("that screenshot couldn't be read: pick it again");
    }
    data.remove_prefix(comma + 1);
  }
  // Base64 of 4 MiB is under 5.6 million characters; anything longer is
  // too big however it decodes.
  if (data.size() > (kMaxScreenshotBytes + 2) / 3 * 4 + 64) return Error(std::string(kTooBig));
  std::string bytes(data.size() / 4 * 3 + 3, '\0');
  size_t size = 0;
  const char* end = nullptr;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), data.data(), data.size(),
                        " \r\n", &size, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != data.data() + data.size()) {
    return Error("that screenshot couldn't be read: pick it again");
  }
  bytes.resize(size);
  if (bytes.size() > kMaxScreenshotBytes) return Error(std::string(kTooBig));
  const std::string_view extension = PictureExtension(bytes);
  if (extension.empty()) return Error("that screenshot isn't a PNG, JPEG or WebP picture: pick another one");
  issueShot checked;
  checked.name = "screenshot" + std::string(extension);
  checked.data.resize(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL));
  sodium_bin2base64(checked.data.data(), checked.data.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  checked.data.pop_back();  // the terminating NUL
  return checked;
}

Result<IssueAnswer> SendProblemReport(const Context& ctx, const std::string& server, const std::string& payload,
                                      const std::string& version) {
  http::Request request;
  request.method = "POST";
  request.url = server + "/v1/issues";
  if (!MayReach(request.url)) return Error("this test run may not reach " + server);
  request.headers = {{"Content-Type", "application/json"}, {"User-Agent", "WayloomCompanion/" + version}};
  request.body = payload;
  request.timeout = kIssueTimeout;
  request.max_reply = kMaxAnswer;
  request.over_cap = http::OverCap::kCut;
  auto reply = http::Client().Do(ctx.WithTimeout(kIssueDeadline), request);
  if (!reply) return reply.error();
  IssueAnswer answer;
  answer.status = reply->status;
  answer.statusLine = http::StatusLine(reply->status);
  if (auto parsed = json::Parse(reply->body); parsed) {
    serviceAnswer fields;
    if (json::FromJson(*parsed, fields)) {
      answer.id = ServiceText(fields.id, kMaxAnswerId);
      answer.error = ServiceText(fields.error, kMaxAnswerError);
    }
  }
  return answer;
}

}  // namespace kv::contribute
