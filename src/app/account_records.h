// The account service's records as the companion sends, reads and shows
// them: the account, a signed-in PC, the synced settings and the sync
// record, and the account view of the dashboard state. Plain values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"

namespace kv::app {

// The account record (GET /v1/coach/account, and the sign-in's reply).
struct CoachAccount {
  std::string email;
  double usedCents = 0;    // hosted-AI spending of the current period
  double capCents = 0;     // the period's spending cap
  int64_t goldLeft = 0;    // credits left this month
  int64_t goldMonth = 0;   // credits granted per month
  json::Int requests = 0;  // hosted-AI requests in the period
  int64_t resetsAt = 0;    // Unix seconds when the credits refill
  std::string model;       // the hosted coach's model on the OpenAI-style route
  std::string api;         // "openai" selects the OpenAI-style route
  int64_t syncRev = 0;     // revision of the settings kept in the account
};
KV_JSON_FIELDS(CoachAccount,
    json::Field("email", &CoachAccount::email),
    json::Field("usedCents", &CoachAccount::usedCents),
    json::Field("capCents", &CoachAccount::capCents),
    json::Field("goldLeft", &CoachAccount::goldLeft),
    json::Field("goldMonth", &CoachAccount::goldMonth),
    json::Field("requests", &CoachAccount::requests),
    json::Field("resetsAt", &CoachAccount::resetsAt),
    json::Field("model", &CoachAccount::model),
    json::Field("api", &CoachAccount::api, json::kOmitEmpty),
    json::Field("syncRev", &CoachAccount::syncRev, json::kOmitEmpty))

// One PC signed in to the account.
struct Device {
  std::string id;
  std::string name;
  int64_t seen = 0;   // Unix seconds of its last use, as the service says
  bool self = false;  // this PC
};
KV_JSON_FIELDS(Device,
    json::Field("id", &Device::id),
    json::Field("name", &Device::name),
    json::Field("seen", &Device::seen, json::kOmitEmpty),
    json::Field("this", &Device::self, json::kOmitEmpty))

// The settings that travel between PCs.
struct syncedSettings {
  std::string aiProvider;
  std::string model;
  std::string openaiModel;
  std::string mistralModel;
  std::string speed;
  std::optional<bool> autoAdvice;  // absent stays absent, so false is carried
  std::string bnetRegion;
};
KV_JSON_FIELDS(syncedSettings,
    json::Field("aiProvider", &syncedSettings::aiProvider, json::kOmitEmpty),
    json::Field("model", &syncedSettings::model, json::kOmitEmpty),
    json::Field("openaiModel", &syncedSettings::openaiModel, json::kOmitEmpty),
    json::Field("mistralModel", &syncedSettings::mistralModel, json::kOmitEmpty),
    json::Field("speed", &syncedSettings::speed, json::kOmitEmpty),
    json::Field("autoAdvice", &syncedSettings::autoAdvice, json::kOmitEmpty),
    json::Field("bnetRegion", &syncedSettings::bnetRegion, json::kOmitEmpty))

// The sync record: GET and PUT /v1/account/sync.
struct syncPayload {
  int64_t rev = 0;
  json::Json settings;  // a syncedSettings object, read leniently
  bool keepKeys = false;
  std::map<std::string, std::string> keys;  // provider -> API key
};
KV_JSON_FIELDS(syncPayload,
    json::Field("rev", &syncPayload::rev, json::kOmitEmpty),
    json::Field("settings", &syncPayload::settings, json::kOmitEmpty),
    json::Field("keepKeys", &syncPayload::keepKeys),
    json::Field("keys", &syncPayload::keys, json::kOmitEmpty))

// The providers whose keys travel with the sync record.
inline constexpr const char* kSyncedKeyProviders[] = {"anthropic", "openai", "mistral"};

// The account as the dashboard shows it (ai.coach of the state).
struct coachView {
  bool available = false;  // a service address exists
  bool signedIn = false;   // an account token is stored
  std::string email;
  std::string codeSentTo;  // the address awaiting its code
  std::optional<CoachAccount> account;
  std::string error;
  bool keepKeys = false;
  std::vector<Device> devices;
};
KV_JSON_FIELDS(coachView,
    json::Field("available", &coachView::available),
    json::Field("signedIn", &coachView::signedIn),
    json::Field("email", &coachView::email, json::kOmitEmpty),
    json::Field("codeSentTo", &coachView::codeSentTo, json::kOmitEmpty),
    json::Field("account", &coachView::account, json::kOmitEmpty),
    json::Field("error", &coachView::error, json::kOmitEmpty),
    json::Field("keepKeys", &coachView::keepKeys),
    json::Field("devices", &coachView::devices, json::kOmitEmpty))

}  // namespace kv::app
