// The dashboard's everyday endpoints: settings, addon install, advice on
// demand, chat answers sent to the game, the session and weekly cards, and
// the window.
#include <algorithm>

#include "advisor/selection.h"
#include "app/app.h"
#include "app/endpoint_bodies.h"
#include "app/respond.h"
#include "wow/install.h"
#include "wow/install_refusal.h"

namespace kv::app {

std::optional<App::CharacterSession> App::SessionFor(const web::Request& req, web::Response& res) {
  keyRequest body;
  if (!ReadBody(req, res, body)) return std::nullopt;
  auto [snapshot, summary] = Engine->Session(body.key);
  if (!snapshot) {
    writeError(res, 400, kNoSnapshot);
    return std::nullopt;
  }
  return CharacterSession{body.key, std::move(snapshot), std::move(summary)};
}

void App::handleSettings(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  config::Settings fresh;
  if (!ReadBody(req, res, fresh)) return;
  if (!fresh.wowRoot.empty() && !wow::Inspect(fresh.wowRoot).found) {
    writeError(res, 400, "that folder doesn't look like World of Warcraft (it should contain _retail_ or similar)");
    return;
  }
  if (std::find(ClaudeModels.begin(), ClaudeModels.end(), fresh.model) == ClaudeModels.end()) {
    fresh.model = config::kDefaultModel;
  }
  fresh.openaiModel = advisor::cleanModel(fresh.openaiModel);
  fresh.mistralModel = advisor::cleanModel(fresh.mistralModel);
  config::Settings before;
  auto stored = Config->Update([&](config::Settings& live) {
    before = live;
    // Owned by sharing and the account: never changed from here.
    fresh.share = live.share;
    fresh.shareConsent = live.shareConsent;
    fresh.shareAsked = live.shareAsked;
    fresh.coachAPI = live.coachAPI;
    fresh.coachModel = live.coachModel;
    // Moved on only by a sent problem report; a page loaded before the
    // send must not bring an in-game note back.
    fresh.issueSentAt = live.issueSentAt;
    live = fresh;
  });
  if (!stored) {
    writeError(res, 500, stored.error().Text());
    return;
  }
  const config::Settings after = Config->Settings();
  if (after.wowRoot != before.wowRoot) redetect();
  accountPushLater();
  if (after.lan != before.lan) {
    Logf("Phone access {}. Restart Wayloom Companion to apply it.", after.lan ? "on" : "off");
  }
  if (after.phoneOff != before.phoneOff) phoneSettingChanged(after.phoneOff);
  broadcast();
  writeRecord(res, okAnswer{});
}

void App::handleInstall(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  installRequest body;
  if (!ReadBody(req, res, body)) return;
  if (auto installed = InstallAddon(body.dir); !installed) {
    // A refusal is the player's addon being kept, not a failure.
    writeError(res, installed.error().Is(wow::kInstallRefused) ? 409 : 500, installed.error().Text());
    return;
  }
  writeRecord(res, okAnswer{});
}

void App::handleRefresh(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  keyRequest body;
  if (!ReadBody(req, res, body)) return;
  // Not the request's context: the advice keeps coming when the page goes.
  if (auto asked = Engine->Refresh(background_, body.key); !asked) {
    writeError(res, 400, asked.error().Text());
    return;
  }
  writeRecord(res, okAnswer{});
}

void App::handlePin(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  pinRequest body;
  if (!ReadBody(req, res, body)) return;
  if (auto pinned = Engine->Pin(body.key, body.question, body.answer); !pinned) {
    writeError(res, 400, pinned.error().Text());
    return;
  }
  Logf("Sent a chat answer to the game for {}. It shows after your next /reload.", body.key);
  writeRecord(res, okAnswer{});
}

void App::handleSession(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  auto session = SessionFor(req, res);
  if (!session) return;
  writeRecord(res, sessionAnswer{session->summary.Enough(), std::move(session->summary)});
}

void App::handleWeekly(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  keyRequest body;
  if (!ReadBody(req, res, body)) return;
  auto [report, found] = Engine->Weekly(body.key);
  if (!found) {
    writeError(res, 400, kNoSnapshot);
    return;
  }
  writeRecord(res, weeklyAnswer{std::move(report)});
}

}  // namespace kv::app
