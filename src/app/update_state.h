// Self-update as the dashboard sees it: the offered release, a running
// install, the last failure, and the `update` entry of the state built
// from them. Plain records; the application core keeps UpdateState under
// its lock.
#pragma once

#include <optional>
#include <string>

#include "base/json_record.h"
#include "platform/install_kind.h"
#include "update/manifest.h"

namespace kv::app {

struct UpdateState {
  std::optional<update::Manifest> offer;  // a newer signed release, or none
  bool applying = false;                  // an install runs (until the restart)
  std::string error;                      // why the last install failed
  // Why the last update's new version was put back, told by the copy that
  // restarted this one; kept until the next install starts.
  std::string restart_error;
};

// The `update` entry of the dashboard state.
struct updateView {
  bool enabled = false;  // this copy looks for releases
  std::string kind;      // how it is updated: "folder", "package" or "build"
  std::string version;   // the offer's
  std::string notes;
  std::string addon;
  bool applying = false;
  std::string error;
};
KV_JSON_FIELDS(updateView,
    json::Field("enabled", &updateView::enabled),
    json::Field("kind", &updateView::kind),
    json::Field("version", &updateView::version, json::kOmitEmpty),
    json::Field("notes", &updateView::notes, json::kOmitEmpty),
    json::Field("addon", &updateView::addon, json::kOmitEmpty),
    json::Field("applying", &updateView::applying, json::kOmitEmpty),
    json::Field("error", &updateView::error, json::kOmitEmpty))

// What the dashboard shows of `state`; `enabled` when this copy checks for
// releases at all.
updateView UpdateViewOf(const UpdateState& state, bool enabled, platform::InstallKind kind);

}  // namespace kv::app
