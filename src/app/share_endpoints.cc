// POST /api/share (the player's answer and the Settings switch) and GET
// /api/report (the report exactly as the next upload would send it).
#include "app/app.h"
#include "app/respond.h"
#include "app/sharing.h"
#include "app/endpoint_bodies.h"

namespace kv::app {

namespace {

// The body of POST /api/share; the answer must be given, as true or false.
struct shareRequest {
  json::Json share;
};
KV_JSON_FIELDS(shareRequest, json::Field("share", &shareRequest::share))

}  // namespace

void Sharing::handleShare(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  shareRequest body;
  if (auto read = readJSON(req, body); !read || !body.share.is_boolean()) {
    writeError(res, 400, "say whether to share: {\"share\": true} or {\"share\": false}");
    return;
  }
  const bool share = body.share.get<bool>();
  bool was_on = false;
  auto stored = app_.Config->Update([&](config::Settings& s) {
    was_on = SharingOn(s);
    s.share = share;
    s.shareAsked = contribute::kConsentVersion;
    if (share) s.shareConsent = contribute::kConsentVersion;
  });
  if (!stored) {
    writeError(res, 500, stored.error().Text());
    return;
  }
  if (share && !was_on) {
    app_.Logf("Sharing data to improve Wayloom: on. Thank you!");
    tasks_.Go([this] { ShareOnce(background_); });
  } else if (!share && was_on) {
    CancelUpload();
    app_.Logf("Sharing data to improve Wayloom: off. Nothing more will be sent.");
  }
  app_.broadcast();
  writeRecord(res, okAnswer{});
}

void Sharing::handleReport(const Context&, const web::Request&, web::Response& res, const PathValues&) {
  res.headers.Set("Content-Disposition", "inline; filename=\"korvel-report.json\"");
  auto encoded = BuildAndEncode();
  if (!encoded) {
    writeError(res, 500, encoded.error().Text());
    return;
  }
  res.Send(std::move(encoded->body), "application/json");
}

}  // namespace kv::app
