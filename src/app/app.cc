/*
 * The application core's definitions. Construction wires the engine, the Battle.net connection,
 * self-update and sharing to callbacks into this object. Run starts the background loops on
 * threads of their own and then blocks in the engine. The activity log, the cached game detection,
 * the provider cache, the chats and the subscribers all live under mu_. Changes end in broadcast,
 * which wakes subscribers, both live-update streams and the phone sync. Handler builds the local
 * API's route table and wraps it in the guard. The destructor cancels background work and waits
 * for each task group before the engine and the streams are released.
 */
#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/ranges.h>

#include "advisor/selection.h"
#include "app/api_key_shape.h"
#include "app/guard.h"
#include "app/lan_address.h"
#include "app/respond.h"
#include "base/atomic_file.h"
#include "contract/clean.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "wow/addon_deploy.h"
#include "wow/install_refusal.h"
#include "wow/toc_version.h"

namespace kv {
// The compiled-in web tree (generated at build time).
const EmbeddedFile* EmbeddedFiles_web();
}  // namespace kv

namespace kv::app {

// A reference, so that it is bound before any code runs.
const std::vector<std::string>& ClaudeModels = advisor::kClaudeModels;

namespace {

// LogLineText trims the activity log to its newest 200 lines.
constexpr size_t kLogLines = 200;
// A detection that found the game is reused for 10 seconds and one that found nothing for 30,
// before Detection walks the folders again.
constexpr auto kFoundLifetime = std::chrono::seconds(10);
constexpr auto kNotFoundLifetime = std::chrono::seconds(30);

// Empty when there is no addon tree, when its .toc file cannot be read, or when ParseTocVersion
// finds no version.
std::string CarriedAddonVersion(const std::shared_ptr<const FileTree>& addon) {
  if (!addon) return {};
  auto toc = addon->ReadFile("Wayloom.toc");
  return toc ? wow::ParseTocVersion(*toc) : std::string();
}
// How long a live-update stream lets a burst of changes settle.
constexpr std::chrono::milliseconds kSettle{100};

// The body of POST /api/apikey.
struct apiKeyRequest {
  std::string provider;
  std::string key;
};
// Maps the JSON body's "provider" and "key" members onto the struct, for readJSON.
KV_JSON_FIELDS(apiKeyRequest,
    json::Field("provider", &apiKeyRequest::provider),
    json::Field("key", &apiKeyRequest::key))

std::string Environment(const char* name) {
  // An unset variable reads as "", which callers treat as "keep the default".
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

// Starts from the credentials in the environment; each host override applies only when its
// variable is non-empty.
bnet::Connection::Options App::DefaultBnetOptions() {
  bnet::Connection::Options options;
  options.credentials = bnet::Credentials::FromEnvironment();
  // Like the AI vendors' base addresses, Battle.net's hosts can be pointed
  // elsewhere (a local stand-in while testing).
  auto& hosts = options.endpoints;
  if (const std::string oauth = Environment("KV_BNET_OAUTH_HOST"); !oauth.empty()) hosts.oauth_host = oauth;
  if (const std::string api = Environment("KV_BNET_API_HOST"); !api.empty()) hosts.api_host = api;
  // "scheme://host[:port]": pictures then come only from that host.
  const std::string images = Environment("KV_BNET_IMAGE_HOST");
  if (const size_t scheme_end = images.find("://"); scheme_end != std::string::npos) {
    const std::string authority = images.substr(scheme_end + 3);
    const size_t colon = authority.rfind(':');
    hosts.image_scheme = images.substr(0, scheme_end);
    hosts.image_domains = {authority.substr(0, colon)};
    hosts.image_port = colon == std::string::npos ? 0 : std::atoi(authority.c_str() + colon + 1);
  }
  return options;
}

// Members are initialised in declaration order. Goals logs through LogLineText, and both live
// streams render through StateText with port_, which reads 0 until Handler stores the real port.
App::App(std::string version, config::Store* store, std::shared_ptr<const FileTree> addon,
         advisor::ProviderFactory new_provider, bnet::Connection::Options bnet_options)
    : Version(std::move(version)),
      Config(store),
      Addon(std::move(addon)),
      newProvider(std::move(new_provider)),
      Goals(std::make_unique<endgame::GoalStore>(Config->GoalsPath(),
                                                 [this](std::string line) { LogLineText(std::move(line)); })),
      SelfPath(platform::SelfPath()),
      web_(EmbeddedTree(EmbeddedFiles_web())->Sub("static")),
      addon_version_(CarriedAddonVersion(Addon)),
      live_(std::make_unique<LiveUpdates>([this] { return StateText(port_.load()); }, kSettle,
                                          [this] { return KeepAliveInterval; })),
      phone_live_(std::make_unique<LiveUpdates>([this] { return StateText(port_.load(), Viewer::kPhone); },
                                                kSettle, [this] { return KeepAliveInterval; })),
      armory_([] { return std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch()).count(); }),
      accountClient_(advisor::CoachServer) {
  // The engine gets callbacks rather than values, so each use sees the current installation,
  // provider and autoAdvice setting.
  engine::Options options;
  options.install = [this] { return Install(); };
  options.provider = [this] { return Provider(); };
  options.autoAdvice = [this] { return Config->Settings().autoAdvice; };
  options.statePath = Config->StatePath();
  options.version = Version;
  options.logf = [this](std::string line) { LogLineText(std::move(line)); };
  Engine = std::make_unique<engine::Engine>(std::move(options));
  // The picture cache is pruned as the connection opens it; the reads saved
  // beside it come back without the month-old ones.
  Bnet = std::make_unique<bnet::Connection>(*Config, std::move(bnet_options));
  // A saved armory file beside the picture cache is loaded when present; without one armory_
  // starts empty.
  if (auto saved = ReadWholeFile(Bnet->cache().Dir() + "/" + std::string(kArmoryFile))) armory_.Load(*saved);
  // Defaults to this program's own file and version; start-up or tests may call SetSelfUpdate
  // again before Run.
  SelfUpdate self_update;
  self_update.updater.current_version = Version;
  self_update.program = SelfPath;
  self_update.kind = platform::InstallKindOf(SelfPath);
  SetSelfUpdate(std::move(self_update));
  // Built last because it is handed *this.
  Share = std::make_unique<Sharing>(*this, contribute::BuiltIn());
}

// Share goes first, then background_ is cancelled so request-started work stops, then every task
// group is waited for. The engine is released after its tasks end, and the live streams last,
// because engine callbacks reach them through LogLineText and broadcast.
App::~App() {
  Share.reset();
  background_.Cancel();
  restart_tasks_.Wait();
  bnet_tasks_.Wait();
  phone_tasks_.Wait();
  account_tasks_.Wait();
  Engine->Wait();
  Engine.reset();
  live_.reset();
  phone_live_.reset();
}

std::unique_ptr<App> App::New(std::string version, config::Store* store,
                              std::shared_ptr<const FileTree> addon,
                              advisor::ProviderFactory new_provider,
                              bnet::Connection::Options bnet_options) {
  return std::make_unique<App>(std::move(version), store, std::move(addon),
                               std::move(new_provider), std::move(bnet_options));
}

void App::Run(const Context& ctx) {
  // Each loop runs on a jthread that is joined when Run returns, so Run waits for every loop to
  // finish after ctx ends. The forwarder turns each reported engine change into a broadcast.
  std::jthread forwarder([this, ctx] {
    while (Engine->Changed().wait(ctx)) broadcast();
  });
  std::jthread updates;
  // Update checks run only when UpdatesEnabled; the phone loop runs only when a coach server
  // address is configured.
  if (UpdatesEnabled()) updates = std::jthread([this, ctx] { checkUpdates(ctx); });
  std::jthread sharing([this, ctx] { Share->Loop(ctx); });
  std::jthread armory([this, ctx] { bnetLoop(ctx); });
  std::jthread phone;
  if (!advisor::CoachServer().empty()) phone = std::jthread([this, ctx] { phoneLoop(ctx); });
  std::jthread account([this, ctx] { coachLoop(ctx); });
  // This call makes the first detection, which also broadcasts if it found something new.
  if (const auto found = Install(); found.found) {
    Logf("Watching {}", found.install.root);
  } else {
    Logf("World of Warcraft not found yet. Pick its folder in Setup.");
  }
  // Blocks until ctx ends; the jthreads are joined afterwards.
  Engine->Run(ctx);
}

// Formats before locking, appends under mu_, then prints and broadcasts after releasing it, since
// broadcast takes mu_ itself.
void App::LogLineText(std::string text) {
  const SystemTime now = std::chrono::system_clock::now();
  const std::string printed = FormatClock(now) + " " + text + "\n";
  {
    std::scoped_lock lock(mu_);
    log_.push_back({Timestamp{now, Zone::kLocal}, std::move(text)});
    // Trims from the front, so with 201 lines the oldest is erased and 200 remain.
    if (log_.size() > kLogLines) log_.erase(log_.begin(), log_.end() - kLogLines);
  }
  console_.Print(printed);
  broadcast();
}

std::vector<LogLine> App::ActivityLog() {
  std::scoped_lock lock(mu_);
  // Returns a copy so callers read it without holding mu_.
  return log_;
}

// Removing the signal stops broadcasts from notifying it; app_ must outlive the subscription.
App::Subscription::~Subscription() {
  std::scoped_lock lock(app_->mu_);
  app_->subscribers_.erase(signal_);
}

// The signal is shared between the set and the returned Subscription, and stays in the set until
// that Subscription is destroyed.
std::unique_ptr<App::Subscription> App::subscribe() {
  auto signal = std::make_shared<Signal>();
  {
    std::scoped_lock lock(mu_);
    subscribers_.insert(signal);
  }
  return std::make_unique<Subscription>(this, std::move(signal));
}

wow::Inspection App::Install() { return Detection().inspection; }

// The game folder setting is read before mu_ is taken.
App::Detected App::Detection() {
  const std::string wow_root = Config->Settings().wowRoot;
  std::unique_lock lock(mu_);
  // One detection at a time, outside the lock; callers meanwhile wait for it.
  detected_.wait(lock, [this] { return !detecting_; });
  const auto now = Now();
  // With the cache in place, a found install 4 seconds old is returned as is, and so is a missing
  // one 25 seconds old. At 31 seconds a missing install is detected afresh.
  if (detectedAt_) {
    const auto age = now - *detectedAt_;
    if (install_.inspection.found && age < kFoundLifetime) return install_;
    if (!install_.inspection.found && age < kNotFoundLifetime) return install_;
  }
  // While this is set, later callers wait on detected_ instead of starting a second walk of the
  // game's folders.
  detecting_ = true;
  lock.unlock();
  Detected fresh;
  fresh.inspection = Detector(wow_root);
  // Character counts and refusals are pushed once per flavour in order, so WowView can pair them
  // with flavors by index.
  for (const auto& flavor : fresh.inspection.install.flavors) {
    fresh.characters.push_back(static_cast<int>(flavor.CharacterFiles().size()));
    // Without an addon tree every refusal is empty.
    fresh.refusals.push_back(Addon ? wow::InstallRefusal(flavor, *Addon) : std::string());
  }
  // detectedAt_ is the time taken before the walk, so each lifetime counts from its start.
  lock.lock();
  // The dashboard's state is encoded once per change, so a detection that
  // found something new is announced like any other change.
  const bool changed = fresh.inspection.found != install_.inspection.found ||
                       fresh.characters != install_.characters || fresh.refusals != install_.refusals ||
                       json::Encode(fresh.inspection.install) != json::Encode(install_.inspection.install);
  // Each waiter woken below reads this new result rather than detecting again.
  install_ = fresh;
  detectedAt_ = now;
  detecting_ = false;
  lock.unlock();
  // Waiters are woken and broadcast runs only after the unlock, because broadcast takes mu_.
  detected_.notify_all();
  if (changed) broadcast();
  return fresh;
}

// Waits out a running detection so its result cannot overwrite the reset. It then clears the cache
// so Install() must detect afresh.
void App::redetect() {
  {
    std::unique_lock lock(mu_);
    detected_.wait(lock, [this] { return !detecting_; });
    install_ = {};
    detectedAt_.reset();
  }
  (void)Install();
  // Detection broadcasts only when something changed; this broadcast announces regardless.
  broadcast();
}

Status App::InstallAddon(const std::string& dir) {
  const wow::Inspection detected = Install();
  if (!detected.found) return Error("World of Warcraft not found");
  const auto& flavors = detected.install.flavors;
  // The flavour is matched by its folder name.
  const auto flavor = std::find_if(flavors.begin(), flavors.end(), [&](const wow::Flavor& f) { return f.dir == dir; });
  if (flavor == flavors.end()) return Error("unknown game folder");
  if (auto installed = wow::InstallAddon(*flavor, Addon.get()); !installed) {
    // The folders changed since the last detection: show the refusal at once.
    if (installed.error().Is(wow::kInstallRefused)) redetect();
    return installed;
  }
  Logf("Installed Wayloom {} in {}. Restart the game (or log out to the menu) to load it.", addon_version_,
       flavor->name);
  // Detects again so the flavour's new addon version and refusal are shown.
  redetect();
  return Ok();
}

wowView App::WowView() {
  const Detected detected = Detection();
  wowView view;
  view.found = detected.inspection.found;
  view.bundledAddon = addon_version_;
  if (!view.found) return view;
  view.root = detected.inspection.install.root;
  const auto& flavors = detected.inspection.install.flavors;
  for (size_t i = 0; i < flavors.size(); ++i) {
    const auto& flavor = flavors[i];
    flavorView row;
    row.flavor = flavor;
    // Guards against per-flavour vectors shorter than flavors; missing entries read as 0 and "".
    row.characters = i < detected.characters.size() ? detected.characters[i] : 0;
    row.installRefusal = i < detected.refusals.size() ? detected.refusals[i] : std::string();
    // Installing is offered only where it cannot make the addon worse.
    row.canInstall = !addon_version_.empty() && row.installRefusal.empty();
    row.needUpdate = row.canInstall && !flavor.addonVersion.empty() &&
                     wow::NewerVersion(addon_version_, flavor.addonVersion);
    view.flavors.push_back(std::move(row));
  }
  return view;
}

// Cached by every input that shapes the provider. If keyFor fails, the function returns before
// locking, so the cache is untouched.
Result<std::shared_ptr<advisor::Provider>> App::Provider() {
  const config::Settings settings = Config->Settings();
  auto key = advisor::keyFor(*Config, settings);
  if (!key) return key.error();
  const std::string_view parts[] = {settings.aiProvider, *key,
                                    settings.model,      settings.openaiModel,
                                    settings.mistralModel, settings.speed,
                                    settings.coachAPI,   settings.coachModel};
  // Joins the eight values with a NUL separator so neighbours cannot run together: "ab","c" and
  // "a","bc" give different keys.
  std::string cache_key = fmt::format("{}", fmt::join(parts, std::string_view("\0", 1)));
  std::scoped_lock lock(mu_);
  if (provider_ && providerKey_ == cache_key) return provider_;
  // Runs under mu_. On failure provider_ and providerKey_ keep their old values.
  auto built = newProvider(*key, settings);
  if (!built) return built.error();
  provider_ = std::move(*built);
  providerKey_ = std::move(cache_key);
  // The open conversations belong to the old provider.
  chats_.clear();
  return provider_;
}

// `key` names the character whose conversation this is.
Result<std::shared_ptr<advisor::Chat>> App::Chat(const std::string& key) {
  if (auto provider = Provider(); !provider) return provider.error();
  std::scoped_lock lock(mu_);
  // The provider as it is now: a rebuild since the call above has emptied
  // the map already, and a conversation on the old one would outlive it.
  auto& chat = chats_[key];
  if (!chat) chat = provider_->NewChat();
  return chat;
}

void App::ResetChat(const std::string& key) {
  std::scoped_lock lock(mu_);
  chats_.erase(key);
}

// The coach provider reports only whether coachReady() holds. Other providers report whether a
// stored key is non-empty, with its mask, or the read error, plus whether the key came from the
// environment.
keyView App::KeyView(const config::Settings& settings) {
  keyView view;
  if (settings.aiProvider == "coach") {
    view.set = coachReady();
    return view;
  }
  const auto key = Config->ProviderKey(settings.aiProvider);
  if (key) {
    view.set = !key->empty();
    view.mask = advisor::MaskKey(*key);
  } else {
    view.error = key.error().Text();
  }
  view.fromEnv = config::KeyInEnvironment(settings.aiProvider);
  return view;
}

size_t App::SubscriberCount() {
  std::scoped_lock lock(mu_);
  // Counts subscription signals and desktop live streams; phone streams are not counted.
  return subscribers_.size() + live_->Count();
}

void App::broadcast() {
  notifyViews();
  Phone.Kick();
}

// Signals are notified under mu_; the live streams are told after the lock is released.
void App::notifyViews() {
  {
    std::scoped_lock lock(mu_);
    for (const auto& s : subscribers_) s->notify();
  }
  live_->Changed();
  phone_live_->Changed();
}

// Each part is read fresh on every call. A phone viewer gets its key masks cleared and never the
// LAN link.
stateView App::state(int port, Viewer viewer) {
  stateView v;
  v.version = Version;
  v.settings = Config->Settings();
  v.models = ClaudeModels;
  v.key = KeyView(v.settings);
  v.ai = advisor::AIViewOf(*Config, json::ToJson(CoachView()));
  v.wow = WowView();
  v.characters = Engine->Characters();
  v.log = ActivityLog();
  v.phoneApp = PhonePageView(v.settings);
  v.update = UpdateView();
  v.share = Share->View();
  v.bnet = BnetView(v.settings);
  if (viewer == Viewer::kPhone) {
    // A phone sees the characters and settings, never a secret.
    v.onPhone = true;
    v.key.mask.clear();
    for (auto& provider : v.ai.providers) provider.mask.clear();
  } else {
    v.phone = LANView(v.settings, port);
  }
  return v;
}

std::string App::StateText(int port, Viewer viewer) { return json::Encode(state(port, viewer)); }

// port_ is what the live streams' state reports, so it is stored before any route can serve.
kv::app::Handler App::Handler(int port) {
  port_ = port;
  auto router = std::make_shared<Router>();
  // Turns a member-function pointer into a route handler bound to this App.
  auto bind = [this](auto method) {
    return [this, method](const Context& ctx, const web::Request& req, web::Response& res,
                          const PathValues& values) { (this->*method)(ctx, req, res, values); };
  };
  router->Add("GET", "/api/state", bind(&App::handleState));
  router->Add("GET", "/api/events", bind(&App::handleEvents));
  router->Add("POST", "/api/window", bind(&App::handleWindow));
  router->Add("POST", "/api/apikey", bind(&App::handleAPIKey));
  router->Add("POST", "/api/settings", bind(&App::handleSettings));
  router->Add("POST", "/api/install", bind(&App::handleInstall));
  router->Add("POST", "/api/refresh", bind(&App::handleRefresh));
  router->Add("POST", "/api/pin", bind(&App::handlePin));
  router->Add("POST", "/api/update", bind(&App::handleUpdate));
  router->Add("POST", "/api/session", bind(&App::handleSession));
  router->Add("POST", "/api/session-review", bind(&App::handleSessionReview));
  router->Add("POST", "/api/weekly", bind(&App::handleWeekly));
  router->Add("POST", "/api/chat", bind(&App::handleChat));
  router->Add("POST", "/api/chat/reset", bind(&App::handleChatReset));
  router->Add("POST", "/api/review", bind(&App::handleReview));
  router->Add("POST", "/api/upgrades", bind(&App::handleUpgrades));
  router->Add("POST", "/api/endgame", bind(&App::handleEndgame));
  router->Add("POST", "/api/endgame/plan", bind(&App::handleEndgamePlan));
  router->Add("POST", "/api/endgame/goal", bind(&App::handleEndgameGoal));
  router->Add("POST", "/api/endgame/recap-email", bind(&App::handleRecapEmail));
  router->Add("POST", "/api/coach/login", bind(&App::handleCoachLogin));
  router->Add("POST", "/api/coach/verify", bind(&App::handleCoachVerify));
  router->Add("POST", "/api/coach/logout", bind(&App::handleCoachLogout));
  router->Add("POST", "/api/coach/refresh", bind(&App::handleCoachRefresh));
  router->Add("POST", "/api/account/keepkeys", bind(&App::handleKeepKeys));
  router->Add("POST", "/api/account/signout-others", bind(&App::handleSignOutOthers));
  router->Add("POST", "/api/bnet/login", bind(&App::handleBnetLogin));
  router->Add("POST", "/api/bnet/logout", bind(&App::handleBnetLogout));
  router->Add("POST", "/api/bnet/link", bind(&App::handleBnetLink));
  router->Add("POST", "/api/bnet/sync", bind(&App::handleBnetSync));
  router->Add("GET", "/api/bnet/icon/item/{id}", bind(&App::handleBnetIcon));
  router->Add("GET", "/api/bnet/image/{name}", bind(&App::handleBnetImage));
  router->Add("GET", "/bnet/callback", bind(&App::handleBnetCallback));
  router->Add("GET", "/bnet/done", bind(&App::handleBnetDone));
  router->Add("GET", "/api/qr.png", bind(&App::handleQR));
  router->Add("POST", "/api/phone/forget", bind(&App::handleForgetPhones));
  // Sharing adds its routes before the fallback, which answers every other GET with the static
  // pages.
  Share->Routes(*router);
  router->Fallback("GET", bind(&App::handleStatic));

  GuardOptions options;
  options.port = port;
  options.token = Config->Token();
  options.lan_on = [this] { return Config->Settings().lan; };
  // The private IPv4 addresses, plus any LANAddresses() entries not already among them.
  options.lan_addresses = [] {
    auto addresses = platform::PrivateIPv4Addresses();
    for (auto& chosen : LANAddresses()) {
      if (std::find(addresses.begin(), addresses.end(), chosen) == addresses.end()) addresses.push_back(chosen);
    }
    return addresses;
  };
  // Without a stored phone token this yields "".
  options.phone_token = [this] { return Config->PhoneToken().value_or(std::string()); };
  // Requests go to the router or, through servePhone, to the same router under the phone rules.
  return guard(
      std::move(options),
      [router](const Context& ctx, const web::Request& req, web::Response& res) { router->Serve(ctx, req, res); },
      [this, router](const Context& ctx, const web::Request& req, web::Response& res) {
        servePhone(ctx, req, res, *router);
      });
}

void App::handleState(const Context&, const web::Request&, web::Response& res, const PathValues&) {
  // The text the live streams carry, encoded once per change; the guard has
  // checked that the request's port is the one the streams' state names.
  res.Send(live_->Current()->body, "application/json");
}

// Marks the response as an uncached server-sent event stream; live_->Open() supplies the events.
void App::handleEvents(const Context&, const web::Request&, web::Response& res, const PathValues&) {
  res.headers.Set("Content-Type", "text/event-stream");
  res.headers.Set("Cache-Control", "no-cache");
  res.events = live_->Open();
}

void App::handleWindow(const Context&, const web::Request&, web::Response& res,
                       const PathValues&) {
  // Until start-up sets RaiseWindow, this route answers like an unknown path.
  if (!RaiseWindow) {
    PlainError(res, 404, "404 page not found");
    return;
  }
  RaiseWindow();
  res.status = 204;
}

void App::handleStatic(const Context&, const web::Request& req, web::Response& res,
                       const PathValues&) {
  static const std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},    {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},               {".png", "image/png"},
      {".json", "application/json"},          {".ico", "image/x-icon"},
  };
  // "/" maps to index.html, and other paths lose their leading slash. A missing tree, a path
  // IsCleanTreePath rejects or an unreadable file all end in 404.
  std::string path = req.path == "/" ? "index.html" : req.path.substr(1);
  auto data = web_ && IsCleanTreePath(path) ? web_->ReadFile(path) : Result<std::string>(Error("no"));
  if (!data) {
    PlainError(res, 404, "404 page not found");
    return;
  }
  std::string_view type = "application/octet-stream";
  // "app.js" gets text/javascript; an unlisted extension stays application/octet-stream.
  for (const auto& [ext, mime] : kTypes) {
    if (path.ends_with(ext)) type = mime;
  }
  res.Send(std::move(*data), type);
}

void App::handleAPIKey(const Context& ctx, const web::Request& req, web::Response& res,
                       const PathValues&) {
  apiKeyRequest body;
  if (auto read = readJSON(req, body); !read) {
    writeError(res, 400, read.error().Text());
    return;
  }
  // An empty provider means "anthropic", and surrounding blanks are trimmed from the key.
  const std::string provider = body.provider.empty() ? "anthropic" : body.provider;
  const std::string key(contract::TrimSpace(body.key));
  // An empty key skips the shape check and asks CheckAndStoreKey to remove the stored one.
  if (!key.empty()) {
    if (const std::string complaint = KeyComplaint(provider, key); !complaint.empty()) {
      writeError(res, 400, complaint);
      return;
    }
  }
  if (auto stored = advisor::CheckAndStoreKey(ctx, *Config, newProvider, provider, key); !stored) {
    writeError(res, 400, stored.error().Text());
    return;
  }
  const std::string_view name = advisor::ProviderName(provider);
  if (key.empty()) {
    Logf("{} API key removed", name);
  } else {
    Logf("{} API key saved ({})", name, advisor::MaskKey(key));
    // Saving a key also makes its provider the chosen one; removing a key leaves the choice as it
    // was.
    auto chosen = Config->Update([&](config::Settings& s) { s.aiProvider = provider; });
    if (!chosen) {
      writeError(res, 500, chosen.error().Text());
      return;
    }
  }
  // The account carries the choice of provider, and the keys when the
  // player keeps them there.
  if (!key.empty() || Config->Sync().keepKeys) accountPushLater();
  // Tells the dashboards and phones only after the key and the choice are both stored.
  broadcast();
  writeJSON(res, json::Json{{"ok", true}});
}

}  // namespace kv::app
