/*
 * Builds and sends the anonymous sharing report and keeps its status for the Settings view.
 * BuildReport gathers world data, characters made from snapshots with the local secret, and usage
 * flags from the settings. ShareOnce encodes the report, skips it when its hash equals the last
 * one stored, and sends it under a deadline. Loop waits schedule.first, then calls ShareOnce every
 * schedule.every until its context ends. mu_ guards the addresses, the running upload's context,
 * the last error and the send time.
 */
#include "app/sharing.h"

#include "app/app.h"
#include "contribute/account_files.h"
#include "contribute/local_secret.h"
#include "contribute/upload.h"

namespace kv::app {

namespace {

constexpr auto kUploadDeadline = std::chrono::seconds(60);

}  // namespace

const std::vector<std::string> kSharedFields = {
    "Where quest givers, turn-ins, objectives, NPCs and objects are, and kills, XP and item drops per creature",
    "For each character: class, race, faction, level, XP and rested XP, gold, spec and talents, professions and "
    "whether it has a mount",
    "Where each character is (zone and map position), its quest log progress, leveling pace (XP per hour) and "
    "Wayloom's current hub",
    "Equipped gear (item IDs, item level, quality), character stats, kill-session totals and free bag space",
    "How the app is used: app and addon versions, operating system, AI model and speed settings, which features "
    "are on, and how long advice takes",
};

bool SharingOn(const config::Settings& settings) {
  // The switch alone is not enough: the stored consent must be at least kConsentVersion, so
  // raising that version turns sharing off until the player agrees again.
  return settings.share && settings.shareConsent >= contribute::kConsentVersion;
}

Sharing::Sharing(App& app, contribute::ServiceAddresses addresses)
    : app_(app), addresses_(std::move(addresses)) {}

void Sharing::UseAddresses(contribute::ServiceAddresses addresses) {
  std::scoped_lock lock(mu_);
  addresses_ = std::move(addresses);
}

contribute::ServiceAddresses Sharing::Addresses() {
  std::scoped_lock lock(mu_);
  return addresses_;
}

Sharing::~Sharing() {
  // Cancelling background_ first lets tasks started with it stop before Wait blocks on them.
  background_.Cancel();
  tasks_.Wait();
}

contribute::Report Sharing::BuildReport() {
  const config::Settings settings = app_.Config->Settings();
  const std::string install = app_.Config->Install();
  const auto characters = app_.Engine->Characters();
  std::vector<std::string> names;
  for (const auto& c : characters) {
    names.insert(names.end(), {c.file.account, c.file.realm, c.file.character});
    if (c.snapshot) names.insert(names.end(), {c.snapshot->character.name, c.snapshot->character.realm});
  }
  const wow::Inspection found = app_.Install();
  contribute::CollectedWorld world =
      contribute::CollectWorldData(found.found ? found.install.flavors : std::vector<wow::Flavor>{}, names);

  contribute::Report report;
  report.install = install;
  report.app = app_.Version;
  report.client = world.client;
  report.world = std::move(world.world);
  const auto secret = contribute::LocalSecret(app_.Config->Folder() + "/" + contribute::kSecretFile);
  for (const auto& c : characters) {
    if (!c.snapshot) continue;
    // The first snapshot's addon field fills report.addon; later snapshots don't change it.
    if (report.addon.empty()) report.addon = c.snapshot->addon;
    // Without its secret no character is named at all.
    if (!secret) continue;
    report.characters.push_back(contribute::FromSnapshot(*secret, install, *c.snapshot, c.inbox.get()));
  }
  contribute::Usage& usage = report.usage;
  usage.os = contribute::BuildOS();
  usage.arch = contribute::BuildArch();
  usage.model = settings.model;
  usage.speed = settings.speed;
  usage.autoAdvice = settings.autoAdvice;
  usage.phone = settings.lan;
  usage.battlenet = app_.Bnet->Connected();
  const auto stored = app_.Config->ProviderKey("anthropic");
  // apiKey is true for a key in the environment or a non-empty stored key; a failed lookup counts
  // as none.
  usage.apiKey = config::KeyInEnvironment("anthropic") || (stored.ok() && !stored->empty());
  return report;
}

Result<contribute::Encoded> Sharing::BuildAndEncode() { return contribute::Encode(BuildReport()); }

void Sharing::ShareOnce(const Context& ctx) {
  if (!SharingOn(app_.Config->Settings())) return;
  // A child context lets CancelUpload stop this upload without cancelling ctx.
  const Context upload = ctx.WithCancel();
  {
    std::scoped_lock lock(mu_);
    // One upload at a time; a turn that finds one running is dropped.
    if (uploading_) return;
    uploading_ = true;
    upload_ = upload;
  }
  Status sent = Ok();
  std::optional<contribute::Encoded> encoded;
  const contribute::Report report = BuildReport();
  // A report with no world data, or one whose hash matches the last one sent, is dropped by
  // resetting encoded, and the rest of the call then does nothing visible.
  if (report.world && !report.world->Empty()) {
    encoded = contribute::Encode(report);
    if (encoded->hash == app_.Config->LastReport()) encoded.reset();
  }
  // The player may have said no while the report was built.
  if (encoded && SharingOn(app_.Config->Settings()) && !upload.Done()) {
    sent = contribute::Send(upload.WithTimeout(kUploadDeadline), Addresses().host, encoded->body);
  } else {
    encoded.reset();
  }
  {
    std::scoped_lock lock(mu_);
    uploading_ = false;
    upload_.reset();
    // A send that failed because this upload was cancelled, as CancelUpload does, while ctx is
    // still live leaves no error; other failures keep their text.
    if (encoded && !sent) err_ = upload.Done() && !ctx.Done() ? "" : sent.error().Text();
    if (encoded && sent) {
      err_.clear();
      sentAt_ = std::chrono::system_clock::now();
    }
  }
  if (!encoded) return;
  if (sent) {
    (void)app_.Config->SetLastReport(encoded->hash);
    app_.Logf("Sent anonymous Wayloom data ({} KB). Thank you!", encoded->body.size() / 1024);
  }
  app_.broadcast();
}

void Sharing::CancelUpload() {
  std::scoped_lock lock(mu_);
  if (upload_) upload_->Cancel();
}

void Sharing::Loop(const Context& ctx) {
  // With no host the loop never starts, and addresses set later by UseAddresses are not picked up
  // by it.
  if (Addresses().host.empty()) return;
  if (!sleep(ctx, schedule.first)) return;
  while (!ctx.Done()) {
    ShareOnce(ctx);
    if (!sleep(ctx, schedule.every)) return;
  }
}

shareView Sharing::View() {
  const config::Settings settings = app_.Config->Settings();
  const contribute::ServiceAddresses addresses = Addresses();
  shareView view;
  view.available = !addresses.host.empty();
  view.on = SharingOn(settings);
  // ask shows the question only where sharing is available, is off, and was not yet asked at this
  // consent version; again marks a player who shared under an older consent.
  view.ask = view.available && settings.shareAsked < contribute::kConsentVersion && !view.on;
  view.again = view.ask && settings.share && settings.shareConsent < contribute::kConsentVersion;
  view.fields = kSharedFields;
  view.install = app_.Config->Install();
  view.privacy = addresses.privacy;
  view.support = addresses.support;
  std::scoped_lock lock(mu_);
  if (sentAt_ != SystemTime{}) view.sentAt = FormatRFC3339Nano(std::chrono::floor<std::chrono::seconds>(sentAt_));
  view.error = err_;
  return view;
}

void Sharing::Routes(Router& router) {
  // bind turns a member-function pointer into a RouteHandler that calls it on this Sharing, so the
  // router must not outlive this object.
  auto bind = [this](auto method) {
    return [this, method](const Context& ctx, const web::Request& req, web::Response& res,
                          const PathValues& values) { (this->*method)(ctx, req, res, values); };
  };
  router.Add("POST", "/api/share", bind(&Sharing::handleShare));
  router.Add("GET", "/api/report", bind(&Sharing::handleReport));
  router.Add("GET", "/api/issue", bind(&Sharing::handleIssuePreview));
  router.Add("POST", "/api/issue", bind(&Sharing::handleIssueSend));
}

}  // namespace kv::app
