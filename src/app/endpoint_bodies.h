// The request and answer bodies of the dashboard's everyday endpoints, each
// declared once with its keys in order. Plain records.
#pragma once

#include <string>

#include "advisor/session_review.h"
#include "base/json_record.h"
#include "report/report.h"
#include "session/summary.h"

namespace kv::app {

// The answer to a character question before the character has synced.
inline constexpr std::string_view kNoSnapshot = "sync from the game first so I know your character";

// POST /api/install.
struct installRequest {
  std::string dir;
};
KV_JSON_FIELDS(installRequest, json::Field("dir", &installRequest::dir))

// POST /api/refresh, /api/session, /api/session-review, /api/weekly,
// /api/review and /api/upgrades.
struct keyRequest {
  std::string key;
};
KV_JSON_FIELDS(keyRequest, json::Field("key", &keyRequest::key))

// POST /api/pin.
struct pinRequest {
  std::string key;
  std::string question;
  std::string answer;
};
KV_JSON_FIELDS(pinRequest,
    json::Field("key", &pinRequest::key),
    json::Field("question", &pinRequest::question),
    json::Field("answer", &pinRequest::answer))

// POST /api/chat.
struct chatRequest {
  std::string key;
  std::string message;
};
KV_JSON_FIELDS(chatRequest,
    json::Field("key", &chatRequest::key),
    json::Field("message", &chatRequest::message))

// {"ok": true}.
struct okAnswer {
  bool ok = true;
};
KV_JSON_FIELDS(okAnswer, json::Field("ok", &okAnswer::ok))

// The answer of POST /api/session.
struct sessionAnswer {
  bool enough = false;
  session::Summary session;
};
KV_JSON_FIELDS(sessionAnswer,
    json::Field("enough", &sessionAnswer::enough),
    json::Field("session", &sessionAnswer::session))

// The answer of POST /api/session-review.
struct sessionReviewAnswer {
  advisor::SessionReport report;
  session::Summary session;
};
KV_JSON_FIELDS(sessionReviewAnswer,
    json::Field("report", &sessionReviewAnswer::report),
    json::Field("session", &sessionReviewAnswer::session))

// The answer of POST /api/weekly.
struct weeklyAnswer {
  report::Report report;
};
KV_JSON_FIELDS(weeklyAnswer, json::Field("report", &weeklyAnswer::report))

}  // namespace kv::app
