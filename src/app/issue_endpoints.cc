// GET /api/issue (the preview of a problem report's details, with the
// digest the send must bring back) and POST /api/issue (the send).
#include <cstdlib>
#include <filesystem>

#include "app/app.h"
#include "app/respond.h"
#include "app/sharing.h"
#include "base/json_parse.h"
#include "contract/clean.h"
#include "contribute/problem_report.h"
#include "platform/paths.h"

namespace kv::app {

namespace {

constexpr std::string_view kUnreadable = "that report couldn't be read: reload the page and try again";
// What a report holds besides its screenshot, with room to spare: the
// details, the activity log and the description.
constexpr size_t kReportRoom = 512 << 10;
// A screenshot's text at least this long is taken from the request as it
// stands.
constexpr size_t kScreenshotTextSize = 64 << 10;

// The preview's answer.
struct issuePreview {
  bool available = false;
  contribute::issueDetails details;
  std::string digest;
  std::string email;
};
KV_JSON_FIELDS(issuePreview,
    json::Field("available", &issuePreview::available),
    json::Field("details", &issuePreview::details),
    json::Field("digest", &issuePreview::digest),
    json::Field("email", &issuePreview::email))

struct issueSent {
  std::string id;
};
KV_JSON_FIELDS(issueSent, json::Field("id", &issueSent::id))

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The system user's name: the login name, else the home folder's last part.
std::string UserName(const std::string& home) {
  for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
    if (std::string value = Environment(name); !value.empty()) return value;
  }
  return home.empty() ? std::string() : std::filesystem::path(home).filename().string();
}

}  // namespace

contribute::IssueInputs Sharing::IssueInputs() {
  const config::Settings settings = app_.Config->Settings();
  contribute::IssueInputs in;
  in.app = app_.Version;
  in.aiProvider = settings.aiProvider;
  in.issueSentAt = settings.issueSentAt;
  const wow::Inspection found = app_.Install();
  for (const wow::Flavor& flavor : found.install.flavors) {
    if (!flavor.addonVersion.empty()) {
      in.addon = flavor.addonVersion;
      break;
    }
  }
  for (auto& c : app_.Engine->Characters()) {
    in.characters.push_back({c.key, c.flavor, c.file, c.snapshot, c.inbox});
  }
  for (auto& line : app_.ActivityLog()) in.log.push_back({line.time.time, std::move(line.text)});
  contribute::ScrubInput& scrub = in.scrub;
  if (found.found) scrub.game_folder = found.install.root;
  if (auto home = platform::HomeDir(); home) scrub.home = *home;
  scrub.user = UserName(scrub.home);
  // Every key and token the companion knows, stored or from the
  // environment, and the dashboard's own link token.
  for (const char* provider : {"anthropic", "openai", "mistral"}) {
    if (auto key = app_.Config->ProviderKey(provider); key) scrub.secrets.push_back(*key);
    scrub.secrets.push_back(Environment(std::string(config::KeyVariable(provider)).c_str()));
  }
  if (auto coach = app_.Config->CoachToken(); coach) scrub.secrets.push_back(coach->token);
  if (auto bnet = app_.Config->BnetToken(); bnet) scrub.secrets.push_back(bnet->token);
  scrub.secrets.push_back(app_.Config->Token());
  scrub.secrets.push_back(Environment("BLIZZARD_CLIENT_SECRET"));
  return in;
}

void Sharing::handleIssuePreview(const Context&, const web::Request& req, web::Response& res, const PathValues&) {
  issuePreview preview;
  preview.available = !contribute::IssueServer(Addresses()).empty();
  preview.details = contribute::IssueDetailsFor(IssueInputs(), req.Param("character").value_or(""));
  preview.digest = contribute::Digest(preview.details);
  if (auto coach = app_.Config->CoachToken(); coach && !coach->token.empty()) preview.email = coach->email;
  writeRecord(res, preview);
}

void Sharing::handleIssueSend(const Context& ctx, const web::Request& req, web::Response& res, const PathValues&) {
  auto request_text = req.Body(contribute::kMaxIssueBody);
  if (!request_text) {
    // Over the cap, the screenshot is what made it so.
    const bool too_large = request_text.error().Text().find("too large") != std::string::npos;
    writeError(res, 400, too_large ? "that screenshot is too big: pick one under 4 MB" : kUnreadable);
    return;
  }
  // The screenshot's text is nearly all of the body: taken out of it once,
  // not parsed and copied.
  auto parsed = json::ParseTaking(*request_text, {"shot", "data"}, kScreenshotTextSize);
  contribute::issueRequest body;
  if (!parsed || !json::FromJson(parsed->value, body)) {
    writeError(res, 400, kUnreadable);
    return;
  }
  parsed->value = nullptr;
  if (body.shot) body.shot->data = std::move(parsed->taken);
  const contribute::ServiceAddresses addresses = Addresses();
  const std::string server = contribute::IssueServer(addresses);
  if (server.empty()) {
    writeError(res, 503, "this build can't send reports. Email " + addresses.support + " instead");
    return;
  }
  if (!contribute::Described(body.text)) {
    writeError(res, 400, "please describe what happened");
    return;
  }
  std::optional<contribute::issueShot> shot;
  if (body.shot && !body.shot->data.empty()) {
    auto checked = contribute::CheckScreenshot(std::move(*body.shot));
    if (!checked) {
      writeError(res, 400, checked.error().Text());
      return;
    }
    shot = std::move(*checked);
    body.shot.reset();
  }
  const contribute::IssueInputs inputs = IssueInputs();
  contribute::issueDetails details = contribute::IssueDetailsFor(inputs, body.character);
  if (contribute::Digest(details) != body.digest) {
    writeError(res, 409, "the details changed: look again");
    return;
  }
  if (!body.includeGame) {
    details.game.reset();
    details.inGame.reset();
    details.log.clear();
  }
  const contribute::Scrubber scrub = contribute::IssueScrubber(inputs);
  contribute::issuePayload payload;
  payload.addon = details.addon;
  payload.app = details.app;
  payload.email = std::string(contract::TrimSpace(body.email));
  payload.extra = details.extra;
  payload.game = details.game;
  payload.inGame = details.inGame;
  payload.kind = body.kind;
  payload.log = details.log;
  payload.os = details.os;
  payload.shot = std::move(shot);
  payload.text = scrub(body.text);
  // Room for the screenshot's text and the rest at once: grown piece by
  // piece, the buffer would double past the screenshot and briefly hold it
  // three times over.
  std::string text;
  text.reserve((payload.shot ? payload.shot->data.size() : 0) + kReportRoom);
  json::EncodeTo(payload, text);
  payload.shot.reset();

  auto answer = contribute::SendProblemReport(ctx, server, std::move(text), app_.Version);
  if (!answer) {
    writeError(res, 502, "couldn't reach Wayloom. Check your internet connection and try again");
    return;
  }
  if (!answer->Received()) {
    writeError(res, 502, !answer->error.empty() ? answer->error
                                                : "Wayloom couldn't take the report right now (" +
                                                      answer->statusLine + "). Please try again later");
    return;
  }
  if (payload.inGame) {
    const int64_t at = payload.inGame->at;
    // Never back: a later note already sent stays sent.
    (void)app_.Config->Update([at](config::Settings& s) { s.issueSentAt = std::max(s.issueSentAt, at); });
  }
  app_.Logf("Problem report {} sent. Thank you!", answer->id);
  writeRecord(res, issueSent{answer->id});
}

}  // namespace kv::app
