// Home-network access: the phone link and its QR code, "Forget my phones",
// and what a phone signed in with the phone token may reach.
#include "app/app.h"
#include "app/endpoint_bodies.h"
#include "app/guard.h"
#include "app/lan_address.h"
#include "app/phone_access.h"
#include "app/qr_png.h"
#include "app/respond.h"

namespace kv::app {

std::optional<phoneView> App::LANView(const config::Settings& settings, int port) {
  if (!settings.lan) return std::nullopt;
  const auto addresses = LANAddresses();
  if (addresses.empty()) return std::nullopt;
  auto token = Config->PhoneToken();
  if (!token) return std::nullopt;
  return phoneView{fmt::format("http://{}:{}/?t={}", addresses.front(), port, *token), LANActive};
}

void App::handleQR(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  const auto view = LANView(Config->Settings(), portOf(req));
  if (!view) {
    PlainError(res, 404, "404 page not found");
    return;
  }
  auto png = QRPNG(view->url);
  if (!png) {
    writeError(res, 500, png.error().Text());
    return;
  }
  res.headers.Set("Cache-Control", "no-store");
  res.Send(std::move(*png), "image/png");
}

void App::handleForgetPhones(const Context&, const web::Request&, web::Response& res, const PathValues&) {
  if (auto replaced = Config->NewPhoneToken(); !replaced) {
    writeError(res, 500, replaced.error().Text());
    return;
  }
  // Open phone pages stop at once; their cookie no longer opens anything.
  phone_live_->EndStreams();
  Logf("Phones are signed out. Scan the new code to use Wayloom Companion on a phone again.");
  writeRecord(res, okAnswer{});
}

void App::servePhone(const Context& ctx, const web::Request& req, web::Response& res, Router& router) {
  if (const std::string refusal = PhoneRefusal(req.path); !refusal.empty()) {
    writeError(res, 403, refusal);
    return;
  }
  const bool reading = req.method == "GET" || req.method == "HEAD";
  if (reading && req.path == "/api/state") {
    res.Send(phone_live_->Current()->body, "application/json");
    return;
  }
  if (reading && req.path == "/api/events") {
    res.headers.Set("Content-Type", "text/event-stream");
    res.headers.Set("Cache-Control", "no-cache");
    res.events = phone_live_->Open();
    return;
  }
  if (req.method == "POST" && req.path == "/api/settings") {
    // The dashboard sends every setting; a phone may change all but `lan`.
    config::Settings sent;
    if (readJSON(req, sent).ok() && sent.lan != Config->Settings().lan) {
      writeError(res, 403, kPhoneAccessRefusal);
      return;
    }
  }
  router.Serve(ctx, req, res);
}

}  // namespace kv::app
