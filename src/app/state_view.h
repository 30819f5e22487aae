// The dashboard state: the body of GET /api/state and of every live-update
// event. Plain records, built afresh for every page load and update.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "base/time_text.h"
#include "config/settings.h"

namespace kv::app {

// One activity-log line.
struct LogLine {
  Timestamp time;
  std::string text;
};
KV_JSON_FIELDS(LogLine, json::Field("time", &LogLine::time), json::Field("text", &LogLine::text))

// The link a phone on the home network can open.
struct phoneView {
  std::string url;
  bool active = false;
};
KV_JSON_FIELDS(phoneView, json::Field("url", &phoneView::url), json::Field("active", &phoneView::active))

struct stateView {
  std::string version;
  config::Settings settings;
  std::vector<std::string> models;
  std::vector<LogLine> log;
  std::optional<phoneView> phone;
};
KV_JSON_FIELDS(stateView,
    json::Field("version", &stateView::version),
    json::Field("settings", &stateView::settings),
    json::Field("models", &stateView::models),
    json::Field("log", &stateView::log),
    json::Field("phone", &stateView::phone, json::kOmitEmpty))

}  // namespace kv::app
