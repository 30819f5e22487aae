// The dashboard state: the body of GET /api/state and of every live-update
// event. Plain records, built and encoded once per change (LiveUpdates).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "advisor/ai_view.h"
#include "app/armory_state.h"
#include "app/phone_sync.h"
#include "app/update_state.h"
#include "app/sharing.h"
#include "base/json_record.h"
#include "base/time_text.h"
#include "config/settings.h"
#include "engine/character.h"
#include "wow/install.h"

namespace kv::app {

// One activity-log line.
struct LogLine {
  Timestamp time;
  std::string text;
};
KV_JSON_FIELDS(LogLine, json::Field("time", &LogLine::time), json::Field("text", &LogLine::text))

// The link a phone on the home network can open: the phone token, never
// the dashboard's.
struct phoneView {
  std::string url;
  bool active = false;
};
KV_JSON_FIELDS(phoneView, json::Field("url", &phoneView::url), json::Field("active", &phoneView::active))

// One flavour row of the game installation.
struct flavorView {
  wow::Flavor flavor;
  int characters = 0;
  bool canInstall = false;     // the build carries an addon and installing it here is not refused
  bool needUpdate = false;     // installed, older than the carried one, and not refused
  std::string installRefusal;  // why installing here would make the addon worse, or ""
};
KV_JSON_FIELDS(flavorView,
    json::Embed(&flavorView::flavor),
    json::Field("characters", &flavorView::characters),
    json::Field("canInstall", &flavorView::canInstall),
    json::Field("needUpdate", &flavorView::needUpdate),
    json::Field("installRefusal", &flavorView::installRefusal, json::kOmitEmpty))

// The game installation as the dashboard shows it.
struct wowView {
  bool found = false;
  std::string root;
  std::vector<flavorView> flavors;
  std::string bundledAddon;
};
KV_JSON_FIELDS(wowView,
    json::Field("found", &wowView::found),
    json::Field("root", &wowView::root, json::kOmitEmpty),
    json::Field("flavors", &wowView::flavors),
    json::Field("bundledAddon", &wowView::bundledAddon))

// Whether the chosen AI provider is ready.
struct keyView {
  bool set = false;      // the coach: signed in; else a key is available
  std::string mask;      // the key masked; never for the coach
  bool fromEnv = false;  // the provider's key variable is set
  std::string error;     // why the stored key could not be read
};
KV_JSON_FIELDS(keyView,
    json::Field("set", &keyView::set),
    json::Field("mask", &keyView::mask, json::kOmitEmpty),
    json::Field("fromEnv", &keyView::fromEnv),
    json::Field("error", &keyView::error, json::kOmitEmpty))

// Battle.net as the dashboard shows it: the sign-in, the account's
// characters, the links and the armory reads.
struct bnetView {
  std::string mode;     // "direct", "server" or "off"
  std::string region;   // the bnetRegion setting
  bool connected = false;  // the stored user token is usable
  bool lookups = false;    // connected, or application tokens exist
  std::optional<Timestamp> expires;  // the user token's expiry while connected
  std::vector<bnet::AccountCharacter> characters;
  std::map<std::string, std::string> links;  // engine key -> slug
  std::map<std::string, Armory> armory;      // engine key -> last read
  std::vector<std::string> syncing;          // engine keys being read
  std::string error;
};
KV_JSON_FIELDS(bnetView,
    json::Field("mode", &bnetView::mode),
    json::Field("region", &bnetView::region),
    json::Field("connected", &bnetView::connected),
    json::Field("lookups", &bnetView::lookups),
    json::Field("expires", &bnetView::expires, json::kOmitEmpty),
    json::Field("characters", &bnetView::characters),
    json::Field("links", &bnetView::links),
    json::Field("armory", &bnetView::armory),
    json::Field("syncing", &bnetView::syncing, json::kOmitEmpty),
    json::Field("error", &bnetView::error, json::kOmitEmpty))

struct stateView {
  std::string version;
  config::Settings settings;
  std::vector<std::string> models;
  keyView key;
  advisor::aiView ai;
  wowView wow;
  std::vector<engine::Character> characters;  // newest save first
  std::vector<LogLine> log;
  std::optional<phoneView> phone;
  std::optional<phonePageView> phoneApp;
  updateView update;
  std::optional<shareView> share;
  bnetView bnet;
  bool onPhone = false;  // the state of a phone's page: without keys and tokens
};
KV_JSON_FIELDS(stateView,
    json::Field("version", &stateView::version),
    json::Field("settings", &stateView::settings),
    json::Field("models", &stateView::models),
    json::Field("key", &stateView::key),
    json::Field("ai", &stateView::ai),
    json::Field("wow", &stateView::wow),
    json::Field("characters", &stateView::characters),
    json::Field("log", &stateView::log),
    json::Field("phone", &stateView::phone, json::kOmitEmpty),
    json::Field("phoneApp", &stateView::phoneApp, json::kOmitEmpty),
    json::Field("update", &stateView::update),
    json::Field("share", &stateView::share, json::kOmitEmpty),
    json::Field("bnet", &stateView::bnet),
    json::Field("onPhone", &stateView::onPhone, json::kOmitEmpty))

}  // namespace kv::app
