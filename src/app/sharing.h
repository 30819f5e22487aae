// Sharing: anonymous usage sharing and problem reports on the dashboard's
// side: the consent, the sharing loop (one upload at a time, nothing
// queued, cancelled when the player turns sharing off), the state's `share`
// member and the endpoints POST /api/share, GET /api/report and GET and
// POST /api/issue. Owned by the application core; safe from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/router.h"
#include "base/context.h"
#include "base/json_record.h"
#include "base/result.h"
#include "base/task_group.h"
#include "base/time_text.h"
#include "config/settings.h"
#include "contribute/issue_details.h"
#include "contribute/report.h"
#include "contribute/service_addresses.h"

namespace kv::app {

class App;

// The state's `share` member.
struct shareView {
  bool available = false;
  bool ask = false;
  bool again = false;
  bool on = false;
  std::vector<std::string> fields;
  std::string install;
  std::string sentAt;
  std::string error;
  std::string privacy;  // the privacy page the dashboard links to
  std::string support;  // where to write when reports can't be sent
};
KV_JSON_FIELDS(shareView,
    json::Field("available", &shareView::available),
    json::Field("ask", &shareView::ask, json::kOmitEmpty),
    json::Field("again", &shareView::again, json::kOmitEmpty),
    json::Field("on", &shareView::on),
    json::Field("fields", &shareView::fields),
    json::Field("install", &shareView::install),
    json::Field("sentAt", &shareView::sentAt, json::kOmitEmpty),
    json::Field("error", &shareView::error, json::kOmitEmpty),
    json::Field("privacy", &shareView::privacy, json::kOmitEmpty),
    json::Field("support", &shareView::support, json::kOmitEmpty))

// The list of what is shared, as the question and Settings show it.
extern const std::vector<std::string> kSharedFields;

// Sharing is on: the player said yes to the current list.
bool SharingOn(const config::Settings& settings);

class Sharing {
 public:
  // When the loop sends: `first` after start, then `every` after each run.
  struct Schedule {
    std::chrono::milliseconds first = std::chrono::minutes(2);
    std::chrono::milliseconds every = std::chrono::hours(3);
  };
  // Waits `duration` or until `ctx` ends (false then); tests move a clock.
  using Sleep = std::function<bool(const Context& ctx, std::chrono::milliseconds duration)>;

  Sharing(App& app, contribute::ServiceAddresses addresses);
  // Ends the uploads in flight and waits for them.
  ~Sharing();

  // Points sharing and reports elsewhere (tests use a fake service).
  void UseAddresses(contribute::ServiceAddresses addresses);
  contribute::ServiceAddresses Addresses();

  void Routes(Router& router);
  // Sends on the schedule until `ctx` ends; returns at once without a
  // service.
  void Loop(const Context& ctx);
  // One turn: builds the report and sends it when sharing is on and its
  // content changed. Skipped while another upload runs.
  void ShareOnce(const Context& ctx);
  shareView View();
  // The report exactly as an upload would send it (before compression).
  Result<contribute::Encoded> BuildAndEncode();
  // What the problem reports need, taken now.
  contribute::IssueInputs IssueInputs();

  // Set before Loop runs.
  Schedule schedule;
  Sleep sleep = [](const Context& ctx, std::chrono::milliseconds duration) { return ctx.SleepFor(duration); };

 private:
  void handleShare(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleReport(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleIssuePreview(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleIssueSend(const Context&, const web::Request&, web::Response&, const PathValues&);
  contribute::Report BuildReport();
  // Ends an upload in flight (sharing was turned off).
  void CancelUpload();

  App& app_;

  std::mutex mu_;  // guards the members below
  contribute::ServiceAddresses addresses_;
  SystemTime sentAt_{};      // the last successful upload; zero before one
  std::string err_;          // the last failure; empty after a success
  std::optional<Context> upload_;  // the upload in flight
  bool uploading_ = false;

  // Uploads started by POST /api/share end with this, not with the request.
  const Context background_ = Context::Background().WithCancel();
  TaskGroup tasks_;
};

}  // namespace kv::app
