// A problem report on its way to the maker's service: the page's request,
// the screenshot check, the payload as sent (keys in alphabetical order)
// and the service's answer, capped and cleaned. Stateless; safe from any
// thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json_record.h"
#include "base/result.h"
#include "contract/snapshot.h"
#include "contribute/issue_details.h"

namespace kv::contribute {

// The largest screenshot, decoded.
inline constexpr size_t kMaxScreenshotBytes = size_t{4} << 20;
// The largest request body of POST /api/issue.
inline constexpr size_t kMaxIssueBody = size_t{8} << 20;

struct issueShot {
  std::string name;
  std::string data;  // Base64
};
KV_JSON_FIELDS(issueShot, json::Field("name", &issueShot::name), json::Field("data", &issueShot::data))

// The body of POST /api/issue.
struct issueRequest {
  std::string kind;
  std::string text;
  std::string email;
  std::string character;
  bool includeGame = false;
  std::optional<issueShot> shot;
  std::string digest;  // the preview's, from GET /api/issue
};
KV_JSON_FIELDS(issueRequest,
    json::Field("kind", &issueRequest::kind),
    json::Field("text", &issueRequest::text),
    json::Field("email", &issueRequest::email),
    json::Field("character", &issueRequest::character),
    json::Field("includeGame", &issueRequest::includeGame),
    json::Field("shot", &issueRequest::shot, json::kOmitEmpty),
    json::Field("digest", &issueRequest::digest, json::kOmitEmpty))

// What goes to the service, keys in alphabetical order.
struct issuePayload {
  std::string addon;
  std::string app;
  std::string email;
  std::map<std::string, std::string> extra;
  std::optional<issueGame> game;
  std::optional<contract::IssueNote> inGame;
  std::string kind;
  std::vector<std::string> log;
  std::string os;
  std::optional<issueShot> shot;
  std::string text;
};
KV_JSON_FIELDS(issuePayload,
    json::Field("addon", &issuePayload::addon),
    json::Field("app", &issuePayload::app),
    json::Field("email", &issuePayload::email),
    json::Field("extra", &issuePayload::extra),
    json::Field("game", &issuePayload::game, json::kOmitEmpty),
    json::Field("inGame", &issuePayload::inGame, json::kOmitEmpty),
    json::Field("kind", &issuePayload::kind),
    json::Field("log", &issuePayload::log, json::kOmitEmpty),
    json::Field("os", &issuePayload::os),
    json::Field("shot", &issuePayload::shot, json::kOmitEmpty),
    json::Field("text", &issuePayload::text))

// The screenshot, checked: its data standard Base64 (a "data:...;base64,"
// prefix is taken off), at most kMaxScreenshotBytes decoded, a PNG, JPEG or
// WebP picture. The result keeps the data and is named "screenshot" plus
// the picture's extension. Fails with a sentence for the player.
Result<issueShot> CheckScreenshot(issueShot shot);

// Whether a description is long enough: 5 characters after trimming.
bool Described(std::string_view text);

// The service's answer as the companion takes it.
struct IssueAnswer {
  int status = 0;
  std::string statusLine;
  std::string id;     // capped and cleaned
  std::string error;  // capped and cleaned
  bool Received() const { return status >= 200 && status <= 299 && !id.empty(); }
};

// POSTs the payload to server/v1/issues. Fails only when the service cannot
// be reached (or the context ends). Takes the payload over, so a large one
// is not held twice.
Result<IssueAnswer> SendProblemReport(const Context& ctx, const std::string& server, std::string payload,
                                      const std::string& version);

}  // namespace kv::contribute
