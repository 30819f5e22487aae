#include "main/startup.h"

#include <cstdio>
#include <memory>
#include <thread>

#include <fmt/format.h>

#include "advisor/selection.h"
#include "app/app.h"
#include "app/guard.h"
#include "base/http_client.h"
#include "base/signal.h"
#include "config/settings_store.h"
#include "desktop/browser_shell.h"
#include "desktop/new_shell.h"
#include "main/handover.h"
#include "main/options.h"
#include "main/stop_signals.h"
#include "platform/net.h"
#include "platform/install_kind.h"
#include "platform/process.h"
#include "wow/addon_deploy.h"
#include "wow/install.h"

namespace kv {
// The compiled-in addon tree (generated at build time).
const EmbeddedFile* EmbeddedFiles_addon();
}  // namespace kv

namespace kv::startup {
namespace {

using namespace std::chrono_literals;

constexpr int kAfterUpdateRetries = 40;
constexpr auto kAfterUpdatePause = 250ms;
constexpr auto kShutdownGrace = 3s;

#ifndef KV_VERSION
#define KV_VERSION "0.0.0"
#endif

// The reason start-up ended early; exit code 1 after printing it.
struct Fatal {
  Error error;
};

// Whether a copy of this program serves `port`; if so, asks it to show its
// window. Returns true when the hand-over is done.
bool HandOver(int64_t port, const std::string& token, const std::string& start_url) {
  const http::Client client;
  const auto base = fmt::format("http://127.0.0.1:{}", port);
  auto probe = client.Do(Context::Background(), {.url = base + "/api/state", .timeout = 1s, .max_reply = 64 << 10});
  // Only this program answers 401 to a caller without the cookie.
  if (!probe.ok() || probe->status != 401) return false;
  platform::LetRunningCopyTakeFocus();
  auto raised = client.Do(Context::Background(),
                          {.method = "POST",
                           .url = base + "/api/window",
                           .headers = {{"Cookie", std::string(app::kCookieName) + "=" + token}},
                           .timeout = 2s,
                           .max_reply = 64 << 10});
  if (raised.ok() && raised->status == 204) return true;
  std::printf("Wayloom Companion is already running: %s\n", start_url.c_str());
  std::fflush(stdout);
  // No activity log in this copy: the opener's output is left out.
  desktop::OpenOrExplain(start_url, "", nullptr);
  return true;
}

// Binds the listening socket, retrying for about ten seconds after an update
// while the old copy lets go of the port.
Result<int> Listen(const std::string& host, int64_t port, bool after_update) {
  auto fd = platform::ListenTCP(host, port);
  for (int i = 0; !fd.ok() && after_update && i < kAfterUpdateRetries; ++i) {
    std::this_thread::sleep_for(kAfterUpdatePause);
    fd = platform::ListenTCP(host, port);
  }
  return fd;
}

// Clears what installs of the addon left in the game's flavours when this
// program was killed during one; returns the names of the flavours whose
// addon had to be put back from its backup. Runs once this copy holds the
// port, so no other copy of it is installing meanwhile.
std::vector<std::string> ClearInterruptedInstalls(const std::string& wow_root) {
  std::vector<std::string> restored;
  for (const auto& flavor : wow::Choose(wow_root).install.flavors) {
    if (wow::ClearInstallLeftovers(flavor)) restored.push_back(flavor.name);
  }
  return restored;
}

// Runs the program until the user quits, or until an installed update asks
// for a restart: then everything has shut down in order when it returns
// what the hand-over to the new version needs.
std::optional<HandOverSetup> Run(const Options& options, const Build& build) {
  platform::PrepareProcess();
  // 12 (first, so that no thread starts before the stop signals are
  // blocked). The run context, ended by a signal or by quitting.
  const Context ctx = Context::Background().WithCancel();
  StopSignals signals(ctx);
  const bool rolled_back = TakeRolledBack();

  // 2. The settings folder.
  std::string dir = options.config;
  if (dir.empty()) {
    auto default_dir = config::Store::Dir();
    if (!default_dir) throw Fatal{default_dir.error()};
    dir = *default_dir;
  }
  // 3. The settings.
  auto loaded = config::Store::Load(dir);
  if (!loaded) throw Fatal{loaded.error()};
  std::unique_ptr<config::Store> store = std::move(*loaded);

  // 4-5. Port, token, start address, listener.
  const int64_t port = store->Port();
  const std::string token = store->Token();
  const std::string start_url = fmt::format("http://127.0.0.1:{}/?t={}", port, token);
  const bool lan = store->Settings().lan;
  auto fd = Listen(lan ? "" : "127.0.0.1", port, options.after_update);
  if (!fd) {
    // 7. Another copy of us? Hand over to it.
    if (HandOver(port, token, start_url)) return std::nullopt;
    throw Fatal{Error::Wrap(fmt::format("can't use port {} (is another program using it?)", port), fd.error())};
  }

  const std::vector<std::string> restored = ClearInterruptedInstalls(store->Settings().wowRoot);

  // Set by the core's restart after an update; outlives the core.
  std::atomic<bool> restart{false};

  // 8-11. The application core.
  auto addon = EmbeddedTree(EmbeddedFiles_addon())->Sub("addon/Wayloom");
  if (addon && !addon->HasFile("Wayloom.toc")) addon = nullptr;
  auto core = app::App::New(build.version, store.get(), std::move(addon), advisor::ClaudeFactory);
  if (build.releases || build.install_kind) {
    app::App::SelfUpdate self_update;
    if (build.releases) self_update.updater.settings = *build.releases;
    self_update.updater.current_version = build.version;
    if (build.loopback_releases) self_update.updater.loopback_http = update::LoopbackHttp::kAllow;
    self_update.program = core->SelfPath;
    self_update.kind = build.install_kind.value_or(platform::InstallKindOf(core->SelfPath));
    core->SetSelfUpdate(std::move(self_update));
  }
  core->LANActive = lan;
  if (rolled_back) core->UpdateRolledBack(kRolledBackReason);
  for (const auto& name : restored) {
    core->Logf("Put back the Wayloom addon in {} that an interrupted install had set aside.", name);
  }

  // 13. The shell: the program's window, or the browser.
  const auto shell = desktop::NewShell({.dir = dir,
                                        .start_url = start_url,
                                        .quit = [ctx] { ctx.Cancel(); },
                                        .log = [&core](const std::string& line) { core->Logf("{}", line); }});
  core->RaiseWindow = [&shell] { shell->show(); };
  // A restart after an update ends the run like quitting does; the new
  // version starts once everything here has shut down.
  core->Restart = [ctx, &restart] {
    restart = true;
    ctx.Cancel();
  };

  // 14-17. Serve, run the core, shut down when the context ends.
  // A port that could be bound fits an int.
  web::HttpServer server(core->Handler(static_cast<int>(port)));
  Status serve_result;
  Signal served;
  std::jthread serving([&] {
    serve_result = server.Serve(*fd);
    served.notify();
  });
  std::jthread shutdown([&] {
    (void)ctx.SleepFor(std::chrono::hours(24 * 365 * 100));
    server.Shutdown(kShutdownGrace);
  });
  std::jthread background([&] { core->Run(ctx); });

  // 18-19. The shell runs until the user quits.
  shell->run(ctx, !options.no_browser);
  ctx.Cancel();

  // 20. The serve result.
  serving.join();
  shutdown.join();
  background.join();
  if (!serve_result.ok()) throw Fatal{serve_result.error()};
  if (!restart) return std::nullopt;
  return HandOverSetup{.program = core->SelfPath, .config_dir = dir, .port = port, .token = token};
}

}  // namespace

Build OwnBuild() { return {.version = KV_VERSION}; }

int Main(const std::vector<std::string>& argv, const Build& build) {
  const std::string program = "korvel-companion";
  const auto parsed = ParseOptions({argv.begin() + (argv.empty() ? 0 : 1), argv.end()});
  if (parsed.kind != ParseOutcome::Kind::kRun || parsed.options.print_version) platform::PrintToParentConsole();
  if (parsed.kind == ParseOutcome::Kind::kHelp) {
    std::fputs(UsageText(program).c_str(), stderr);
    return 0;
  }
  if (parsed.kind == ParseOutcome::Kind::kBad) {
    std::fprintf(stderr, "%s\n%s", parsed.complaint.c_str(), UsageText(program).c_str());
    return 2;
  }
  if (parsed.options.print_version) {
    std::printf("%s\n", build.version.c_str());
    return 0;
  }
  std::optional<HandOverSetup> handover;
  try {
    handover = Run(parsed.options, build);
  } catch (const Fatal& fatal) {
    std::fprintf(stderr, "%s\n", fatal.error.Text().c_str());
    desktop::ShowFatalError(fatal.error.Text());
    return 1;
  }
  return handover ? HandOverToNewVersion(*handover) : 0;
}

}  // namespace kv::startup
