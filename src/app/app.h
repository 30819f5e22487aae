// App: the application core. Start-up builds one; it ties the settings
// store, the carried addon tree, the activity log and the dashboard's live
// updates together, and serves the local API through Handler(). Lives for
// the whole process; every method is safe from any thread, but Logf and
// broadcast must never be called with mu_ held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "advisor/provider.h"
#include "web/http_server.h"
#include "app/account_client.h"
#include "app/account_state.h"
#include "app/armory_state.h"
#include "app/console_log.h"
#include "app/live_updates.h"
#include "app/phone_sync.h"
#include "app/router.h"
#include "app/sharing.h"
#include "app/state_view.h"
#include "app/update_state.h"
#include "base/context.h"
#include "base/file_tree.h"
#include "base/signal.h"
#include "base/task_group.h"
#include "bnet/connection.h"
#include "config/settings_store.h"
#include "endgame/goal_store.h"
#include "endgame/measure.h"
#include "engine/engine.h"
#include "platform/install_kind.h"
#include "update/updater.h"
#include "wow/install.h"

namespace kv::app {

// The Claude models the dashboard offers, in order (the advisor's list).
extern const std::vector<std::string>& ClaudeModels;

class App {
 public:
  // A live-update subscription; it unsubscribes when destroyed.
  class Subscription {
   public:
    Subscription(App* app, std::shared_ptr<Signal> signal) : app_(app), signal_(std::move(signal)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription();
    Signal& signal() { return *signal_; }

   private:
    App* app_;
    std::shared_ptr<Signal> signal_;
  };

  // Battle.net's own credentials and the broker from the environment, the
  // build's Battle.net hosts.
  static bnet::Connection::Options DefaultBnetOptions();

  App(std::string version, config::Store* store, std::shared_ptr<const FileTree> addon,
      advisor::ProviderFactory new_provider, bnet::Connection::Options bnet_options = DefaultBnetOptions());
  // Waits for the engine's advice requests, which call back into the core.
  ~App();
  static std::unique_ptr<App> New(std::string version, config::Store* store,
                                  std::shared_ptr<const FileTree> addon,
                                  advisor::ProviderFactory new_provider,
                                  bnet::Connection::Options bnet_options = DefaultBnetOptions());

  // Forwards the engine's changes to the dashboard, then runs the engine
  // until `ctx` ends; returns once its advice requests have finished.
  void Run(const Context& ctx);

  // Appends a line to the activity log, prints it with the time of day, and
  // announces a change.
  template <class... Args>
  void Logf(fmt::format_string<Args...> format, Args&&... args) {
    LogLineText(fmt::format(format, std::forward<Args>(args)...));
  }
  void LogLineText(std::string text);
  // A copy of the activity log, oldest line first.
  std::vector<LogLine> ActivityLog();

  std::unique_ptr<Subscription> subscribe();
  // Announces that something the dashboard shows has changed (and asks
  // the phone page for a sync).
  void broadcast();
  // Who a state is for: the dashboard on this PC, or a phone, which gets
  // no key fragments, tokens or phone link.
  enum class Viewer { kDesktop, kPhone };
  // The dashboard state; `port` is the one the caller reached us on.
  stateView state(int port, Viewer viewer = Viewer::kDesktop);

  // The game installation, detected at most every 10 seconds while one is
  // found and every 30 seconds while none is. Concurrent callers wait for
  // one detection.
  wow::Inspection Install();
  // Forgets the detected installation, detects again and tells the
  // dashboard.
  void redetect();
  // Installs or updates the carried addon in the detected flavour whose
  // folder is `dir`, logs it and detects the game again. An install that
  // would make the player's addon worse is refused (wow::kInstallRefused).
  Status InstallAddon(const std::string& dir);
  // The version in the carried addon's Wayloom.toc; empty without an addon.
  const std::string& AddonVersion() const { return addon_version_; }

  // The dashboard state as compact JSON.
  std::string StateText(int port, Viewer viewer = Viewer::kDesktop);

  // The phone page (phone_page.cc). Uploads the characters' summary when
  // signed in, switched on and changed (or 6 hours old).
  void phoneSync(const Context& ctx);
  // Syncs on a kick or every 300 seconds, at least 15 seconds apart, until
  // `ctx` ends.
  void phoneLoop(const Context& ctx);
  // The phoneOff setting changed to `off`: the next sync uploads again;
  // switching off removes the characters from the account.
  void phoneSettingChanged(bool off);
  // The phone page's view; none without a service address.
  std::optional<phonePageView> PhonePageView(const config::Settings& settings);
  // The home-network link for `port`; none while `lan` is off or without
  // a LAN address.
  std::optional<phoneView> LANView(const config::Settings& settings, int port);

  // The AI provider for the current settings, built by newProvider and kept
  // until the provider, its key, a model, the speed or the account's model
  // changes. Fails with keyFor's sentence when the chosen provider has no
  // key; then the cached provider stays as it was.
  Result<std::shared_ptr<advisor::Provider>> Provider();
  // The character's open coach conversation, started with the provider's
  // NewChat on first use. Fails with Provider()'s error (no key, ...).
  Result<std::shared_ptr<advisor::Chat>> Chat(const std::string& key);
  // Forgets the character's conversation; the next message starts anew.
  void ResetChat(const std::string& key);

  // Battle.net (armory_sync.cc). Reads the account's characters, links the
  // game characters to them and reads every game character, one by one.
  void bnetRefreshAll(const Context& ctx);
  // Reads one game character's armory: profile, equipment, statistics,
  // pictures, then its item icons. A read of a key already running is
  // dropped.
  void bnetSync(const Context& ctx, const std::string& key);
  // Links each unlinked game character to the one account character of its
  // name (the one whose surname is its realm, when several share it).
  void autoLink();
  // The Battle.net slug of a game character: its link, else the one made
  // from its folder names; empty when there is none.
  std::string slugFor(const std::string& key);
  // Waits 5 seconds, then refreshes everything every 6 hours while a
  // profile client exists; ends with `ctx`.
  void bnetLoop(const Context& ctx);
  // Starts `work` on a task of its own under a context that ends with the
  // core and at the next sign-out, not with the request that started it.
  void StartArmoryTask(std::function<void(const Context&)> work);

  // Self-update (update_endpoints.cc). What this copy checks for and
  // replaces: the updater's settings, the program file and how it was
  // installed. Built from the program's own file and the build's settings;
  // start-up and tests may set another before Run.
  struct SelfUpdate {
    update::UpdaterOptions updater;
    std::string program;
    platform::InstallKind kind = platform::InstallKind::kPackage;
  };
  void SetSelfUpdate(SelfUpdate setup);
  // Looks for a newer release at once and then every 6 hours until `ctx`
  // ends, after removing what a previous update left beside the program.
  void checkUpdates(const Context& ctx);
  // Tells the dashboard why the last update's new version was put back.
  void UpdateRolledBack(const std::string& why);
  // The Wayloom account (account_sync.cc). Reloads the account record, and
  // on a newer revision in the account pulls its settings; a 401 signs
  // this PC out. Does nothing without a sign-in.
  Status CoachRefresh(const Context& ctx);
  // Refreshes the account at once, then whenever more than 180 seconds
  // have passed since the last refresh, looking every 5 seconds; only with
  // a service address; ends with `ctx`.
  void coachLoop(const Context& ctx);
  // Replaces the list of signed-in PCs; a failure keeps the old one.
  void refreshDevices(const Context& ctx);
  // Sends this PC's synced settings (and, when keeping keys, its saved API
  // keys) to the account and stores the revision it gets. Pulls first when
  // the account holds a newer revision than this PC.
  Status accountPush(const Context& ctx);
  // Starts a push in the background; an error other than a sign-out is
  // logged.
  void accountPushLater();
  // Takes the account's settings (and keys this PC lacks). After a sign-in,
  // an account without settings gets this PC's instead.
  enum class Pull { kRefresh, kAfterSignIn };
  Status accountPull(const Context& ctx, Pull reason);
  // Signed in, and the account has credits left (or was not read yet).
  bool coachReady();
  // Waits for the account's background work (tests).
  void WaitForAccountTasks() { account_tasks_.Wait(); }

  // The whole local API and pages behind the guard.
  kv::app::Handler Handler(int port);

  // Constant after construction.
  const std::string Version;
  config::Store* const Config;
  const std::shared_ptr<const FileTree> Addon;
  // Builds a provider from a key and the settings (advisor::ClaudeFactory;
  // tests hand in their own). Runs under mu_, so it must do no network work.
  const advisor::ProviderFactory newProvider;
  // The gold goals (goals.json) and the last weekly recaps.
  const std::unique_ptr<endgame::GoalStore> Goals;
  // The running program's file, found once at start.
  const std::string SelfPath;
  // Open live-update streams and subscriptions.
  size_t SubscriberCount();

  // The phone page's kick, last upload and error.
  PhoneState Phone;

  // Set by start-up before serving, only read afterwards.
  std::function<void()> RaiseWindow;
  std::function<void()> Restart;
  bool LANActive = false;
  // The clock detection ages are measured with (tests move it).
  std::function<std::chrono::steady_clock::time_point()> Now = std::chrono::steady_clock::now;
  // Finds the installation for the settings' game folder (tests point it
  // at temporary trees).
  std::function<wow::Inspection(const std::string& wow_root)> Detector =
      [](const std::string& wow_root) { return wow::Choose(wow_root); };
  // The first pause before turning keep-keys off is tried again; each
  // further try waits twice as long, up to 5 minutes.
  std::chrono::milliseconds KeysOffRetry{5000};
  // How often an idle event stream sends a keep-alive comment.
  std::chrono::milliseconds KeepAliveInterval{25000};

 private:
  void handleState(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleEvents(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleWindow(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleStatic(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleAPIKey(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleChat(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleChatReset(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleReview(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleUpgrades(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleSessionReview(const Context&, const web::Request&, web::Response&, const PathValues&);
  // The character a request names, with its snapshot and current session;
  // none when the request is answered already (bad body, no snapshot).
  struct CharacterSession {
    std::string key;
    std::shared_ptr<const contract::Snapshot> snapshot;
    session::Summary summary;
  };
  std::optional<CharacterSession> SessionFor(const web::Request& req, web::Response& res);

  // Tells the dashboards and phones of a change, without a phone page kick.
  void notifyViews();
  void handleSettings(const Context&, const web::Request&, web::Response&, const PathValues&);
  // Home-network access (phone_endpoints.cc).
  void handleQR(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleForgetPhones(const Context&, const web::Request&, web::Response&, const PathValues&);
  // Answers a request signed in with the phone token.
  void servePhone(const Context&, const web::Request&, web::Response&, Router& router);
  void handleInstall(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleRefresh(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handlePin(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleSession(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleWeekly(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleUpdate(const Context&, const web::Request&, web::Response&, const PathValues&);
  // This copy looks for releases: updates are built in and it is not a
  // build folder's.
  bool UpdatesEnabled() const;
  updateView UpdateView();

  // Battle.net (bnet_endpoints.cc).
  void handleBnetLogin(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleBnetCallback(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleBnetDone(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleBnetLogout(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleBnetLink(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleBnetSync(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleBnetIcon(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleBnetImage(const Context&, const web::Request&, web::Response&, const PathValues&);
  // Answers a sign-in redirect and acts on its outcome.
  void FinishSignIn(const bnet::Finish& finish, web::Response& res);
  // The armory error shown on the card; "" clears it.
  void setArmoryError(std::string text);
  // Writes armory.json unless a sign-out came since the work began.
  void saveArmory(ArmoryState::Generation generation, uint64_t cache_epoch);
  // Fetches the icons of the record's items and the save's gear.
  void prefetchIcons(const Context& ctx, const std::string& key, const Armory& record);
  bnetView BnetView(const config::Settings& settings);

  // The Wayloom account (account_endpoints.cc, account_sync.cc).
  void handleCoachLogin(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleCoachVerify(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleCoachLogout(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleCoachRefresh(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleKeepKeys(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleSignOutOthers(const Context&, const web::Request&, web::Response&, const PathValues&);
  // The stored account token; "" when signed out or unreadable.
  std::string coachToken();
  // The service ended the sign-in: forget it here and say why.
  void signInEnded();
  // The pull under the sync lock: false when the account holds no settings.
  Result<bool> pullLocked(const Context& ctx, const std::string& token, AccountState::Generation generation,
                          Pull reason);
  // Keeps pushing until the account no longer holds the keys, with growing
  // pauses; ends at a sign-out, a success or the core's end. Started once
  // per removal owed (AccountState::BeginKeysOff).
  void retryKeysOff();
  coachView CoachView();

  // The Level 60 tab (endgame_endpoints.cc).
  void handleEndgame(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleEndgamePlan(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleEndgameGoal(const Context&, const web::Request&, web::Response&, const PathValues&);
  void handleRecapEmail(const Context&, const web::Request&, web::Response&, const PathValues&);
  // What the character's max-level measures read, owned.
  struct EndgameInput {
    std::shared_ptr<const contract::Snapshot> snapshot;
    std::vector<session::Point> history;
    std::vector<std::shared_ptr<const contract::Snapshot>> others;
    std::optional<endgame::Goal> goal;
    int64_t now = 0;
    endgame::Input view() const;
  };
  EndgameInput endgameInput(const std::string& key);

  // The detected installation with its flavours' character counts and
  // install refusals, taken together so that the dashboard never walks the
  // game's folders itself.
  struct Detected {
    wow::Inspection inspection;
    std::vector<int> characters;           // per flavour, in order
    std::vector<std::string> refusals;     // per flavour: why not to install there, or ""
  };
  Detected Detection();
  wowView WowView();
  keyView KeyView(const config::Settings& settings);

  // Constant after construction.
  const std::shared_ptr<const FileTree> web_;  // the dashboard's pages
  // For work a request starts that must outlive it; ends with the core.
  const Context background_ = Context::Background().WithCancel();
  const std::string addon_version_;

  // Prints activity lines without ever blocking the caller.
  ConsoleLog console_;

  std::mutex mu_;  // the core lock: guards the members below
  std::vector<LogLine> log_;
  Detected install_;
  std::optional<std::chrono::steady_clock::time_point> detectedAt_;
  bool detecting_ = false;  // a detection runs outside the lock
  std::condition_variable detected_;  // signalled when it ends
  std::set<std::shared_ptr<Signal>> subscribers_;
  std::shared_ptr<advisor::Provider> provider_;  // the cached provider, or none
  std::string providerKey_;  // what provider_ was built for
  // The open coach conversations by character; they end whenever
  // Provider() builds a new provider.
  std::map<std::string, std::shared_ptr<advisor::Chat>> chats_;
  UpdateState upd_;

  // Self-update's setup: set before serving, only read afterwards.
  SelfUpdate self_update_;
  std::unique_ptr<update::Updater> updater_;

  std::atomic<int> port_{0};  // the port Handler() was built for
  // The open event streams; they read the state through the members above.
  std::unique_ptr<LiveUpdates> live_;
  // The phones' event streams, with the state a phone gets.
  std::unique_ptr<LiveUpdates> phone_live_;

  // Battle.net: the armory reads, and the lock that keeps a player's link,
  // an automatic one and a sign-out from crossing.
  ArmoryState armory_;
  std::mutex links_mu_;

  // The Wayloom account: its service calls and what is known of it.
  const AccountClient accountClient_;
  AccountState account_;

 public:
  // The characters: saves, chat log and advice. Declared last, so that it
  // goes first: its tasks call back into the members above.
  std::unique_ptr<engine::Engine> Engine;
  // The sign-in, tokens, profile clients and the picture cache.
  std::unique_ptr<bnet::Connection> Bnet;
  // Usage sharing and problem reports.
  std::unique_ptr<Sharing> Share;

 private:
  // The armory's background reads; waited for before the members above go.
  TaskGroup bnet_tasks_;
  // The phone page's removals, waited for the same way.
  TaskGroup phone_tasks_;
  // The restart after an update, waiting its moment.
  TaskGroup restart_tasks_;
  // The account's background pushes.
  TaskGroup account_tasks_;
};

}  // namespace kv::app
