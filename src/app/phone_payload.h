// The phone page's upload: a summary of the first 30 characters the engine
// watches (snapshot, advice, chat-log progress, session and weekly report),
// sent to the account so the maker's phone page can show them. Plain
// records built from the engine's queries; safe from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "base/time_text.h"
#include "chatlog/live.h"
#include "contract/inbox.h"
#include "contract/snapshot.h"
#include "engine/engine.h"
#include "report/report.h"
#include "session/summary.h"

namespace kv::app {

inline constexpr size_t kPhoneCharacters = 30;

// One character on the phone page.
struct phoneChar {
  std::string key;
  std::string flavor;
  Timestamp updatedAt;
  // The latest snapshot, without the player's problem note and the names of
  // the parts the addon could not read: those go only into problem reports.
  contract::Snapshot snapshot;
  std::shared_ptr<const contract::Inbox> inbox;
  std::optional<chatlog::Live> live;
  std::optional<session::Summary> session;
  bool sessionEnough = false;
  std::optional<report::Report> week;
};
KV_JSON_FIELDS(phoneChar,
    json::Field("key", &phoneChar::key),
    json::Field("flavor", &phoneChar::flavor, json::kOmitEmpty),
    json::Field("updatedAt", &phoneChar::updatedAt),
    json::Field("snapshot", &phoneChar::snapshot),
    json::Field("inbox", &phoneChar::inbox, json::kOmitEmpty),
    json::Field("live", &phoneChar::live, json::kOmitEmpty),
    json::Field("session", &phoneChar::session, json::kOmitEmpty),
    json::Field("sessionEnough", &phoneChar::sessionEnough, json::kOmitEmpty),
    json::Field("week", &phoneChar::week, json::kOmitEmpty))

// The body of PUT /v1/account/phone (gzip-compressed on the wire).
struct phoneUpload {
  std::string app;     // the companion's version
  std::string device;  // DeviceName()
  std::vector<phoneChar> characters;
};
KV_JSON_FIELDS(phoneUpload,
    json::Field("app", &phoneUpload::app),
    json::Field("device", &phoneUpload::device),
    json::Field("characters", &phoneUpload::characters))

// The upload for the engine's characters with a snapshot, in the engine's
// order, at most kPhoneCharacters of them.
phoneUpload phonePayload(engine::Engine& engine, std::string app, std::string device);

}  // namespace kv::app
