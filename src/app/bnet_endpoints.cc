// The Battle.net routes: signing in and out, the two sign-in redirect
// targets, linking a game character, asking for a read, and the pictures
// from the cache.
#include "app/app.h"
#include "app/endpoint_bodies.h"
#include "app/guard.h"
#include "app/respond.h"
#include "bnet/page.h"
#include "bnet/slug.h"

namespace kv::app {

namespace {

// POST /api/bnet/link.
struct linkRequest {
  // Dashboard key of the game character; an empty key is refused.
  std::string key;
  // Battle.net slug; empty removes the link, otherwise it must pass ValidSlug.
  std::string slug;
};
KV_JSON_FIELDS(linkRequest, json::Field("key", &linkRequest::key), json::Field("slug", &linkRequest::slug))

// The answer to POST /api/bnet/login.
struct loginAnswer {
  // The sign-in address the dashboard opens.
  std::string url;
};
KV_JSON_FIELDS(loginAnswer, json::Field("url", &loginAnswer::url))

bnet::Redirect RedirectOf(const web::Request& req) {
  // Missing parameters become empty strings, so Callback and Done always get every field set.
  bnet::Redirect r;
  r.state = req.Param("state").value_or("");
  r.code = req.Param("code").value_or("");
  r.handoff = req.Param("handoff").value_or("");
  r.error = req.Param("error").value_or("");
  return r;
}

void SendPicture(const bnet::Served& served, web::Response& res) {
  // Passes on the cache's answer as it is; Cache-Control is set only when the cache gave one.
  res.status = served.status;
  if (!served.cache_control.empty()) res.headers.Set("Cache-Control", served.cache_control);
  res.Send(served.body, served.content_type);
}

}  // namespace

// Builds the bnet part of the dashboard state from the connection, the config links and copies
// taken from ArmoryState; expires is set only while connected.
bnetView App::BnetView(const config::Settings& settings) {
  bnetView view;
  view.mode = bnet::ModeName(Bnet->mode());
  view.region = settings.bnetRegion;
  view.connected = Bnet->Connected();
  view.lookups = Bnet->Lookups();
  if (const auto expires = Bnet->Expires(); view.connected && expires) view.expires = Timestamp{*expires, Zone::kUtc};
  view.characters = armory_.Account();
  view.links = Config->BnetLinks();
  view.armory = armory_.Records();
  view.syncing = armory_.Reading();
  view.error = armory_.Error();
  return view;
}

void App::handleBnetLogin(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  // A failure, as in a build without Battle.net, becomes a 400 with the error text.
  auto url = Bnet->StartSignIn(portOf(req));
  if (!url) {
    writeError(res, 400, url.error().Text());
    return;
  }
  writeRecord(res, loginAnswer{std::move(*url)});
}

// Shared by both redirect targets. A successful sign-in clears the armory error and starts a full
// refresh in the background before the page is sent.
void App::FinishSignIn(const bnet::Finish& finish, web::Response& res) {
  if (!finish.log.empty()) LogLineText(finish.log);
  if (finish.signed_in) {
    Logf("Signed in to Battle.net.");
    setArmoryError("");
    StartArmoryTask([this](const Context& ctx) { bnetRefreshAll(ctx); });
  }
  res.status = finish.status;
  // The page loads nothing; its own policy replaces the dashboard's.
  res.headers.Set("Content-Security-Policy", std::string(bnet::kPageSecurityPolicy));
  res.Send(finish.html, bnet::kPageContentType);
}

void App::handleBnetCallback(const Context& ctx, const web::Request& req, web::Response& res, const PathValues&) {
  FinishSignIn(Bnet->Callback(ctx, RedirectOf(req)), res);
}

void App::handleBnetDone(const Context& ctx, const web::Request& req, web::Response& res, const PathValues&) {
  FinishSignIn(Bnet->Done(ctx, RedirectOf(req)), res);
}

void App::handleBnetLogout(const Context&, const web::Request&, web::Response& res, const PathValues&) {
  Status signed_out = Ok();
  {
    // No automatic link made by a read that began before lands after this.
    std::scoped_lock lock(links_mu_);
    // Clearing first ends the generation, so reads that are still running store and save nothing
    // even before SignOut returns.
    armory_.Clear();
    signed_out = Bnet->SignOut();
  }
  // The armory is already cleared on failure, so the dashboard is told about it before the 500.
  if (!signed_out) {
    broadcast();
    writeError(res, 500, signed_out.error().Text());
    return;
  }
  Logf("Signed out of Battle.net and deleted its data from this computer.");
  writeRecord(res, okAnswer{});
}

void App::handleBnetLink(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  linkRequest body;
  if (!ReadBody(req, res, body)) return;
  // An empty key, or a non-empty slug that fails ValidSlug, is refused; an empty slug is allowed
  // and removes the link.
  if (body.key.empty() || (!body.slug.empty() && !bnet::ValidSlug(body.slug))) {
    writeError(res, 400, "pick a character");
    return;
  }
  Status stored = Ok();
  {
    // Holds the same lock autoLink takes for its recheck, so the player's link and an automatic
    // link never interleave.
    std::scoped_lock lock(links_mu_);
    stored = Config->SetBnetLink(body.key, body.slug);
  }
  if (!stored) {
    writeError(res, 500, stored.error().Text());
    return;
  }
  // A read starts even when the link was removed; slugFor then falls back to the slug built from
  // the game file.
  StartArmoryTask([this, key = body.key](const Context& ctx) { bnetSync(ctx, key); });
  broadcast();
  writeRecord(res, okAnswer{});
}

void App::handleBnetSync(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  keyRequest body;
  if (!ReadBody(req, res, body)) return;
  // Refused before any task starts while there is no profile client, as before sign-in.
  if (!Bnet->ProfileClient()) {
    writeError(res, 400, "sign in to Battle.net first");
    return;
  }
  // An empty key means every character, with the account list and automatic linking first.
  if (body.key.empty()) {
    StartArmoryTask([this](const Context& ctx) { bnetRefreshAll(ctx); });
  } else {
    StartArmoryTask([this, key = body.key](const Context& ctx) { bnetSync(ctx, key); });
  }
  writeRecord(res, okAnswer{});
}

void App::handleBnetIcon(const Context& ctx, const web::Request&, web::Response& res, const PathValues& values) {
  // The ID and name come from the route as they are; the bnet serving functions decide what is
  // refused.
  SendPicture(bnet::ServeItemIcon(ctx, Bnet->cache(), values.at("id")), res);
}

void App::handleBnetImage(const Context&, const web::Request&, web::Response& res, const PathValues& values) {
  SendPicture(bnet::ServeImage(Bnet->cache(), values.at("name")), res);
}

}  // namespace kv::app
