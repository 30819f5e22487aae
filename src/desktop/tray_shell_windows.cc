/*
 * Runs the Windows front end. It starts the tray icon, waits briefly, then opens the dashboard in
 * an app window when a command line for one could be built, or else in the browser. Shows from the
 * tray arrive on the icon's thread, so the started and pending flags and the icon pointer share
 * one mutex.
 */
#include "desktop/tray_shell.h"

#include "desktop/edge_app.h"
#include "desktop/edge_window.h"
#include "desktop/tray_icon.h"

namespace kv::desktop {
namespace {

using namespace std::chrono_literals;

// Time for the local server to come up before the window asks it for the page.
constexpr auto kOpenDelay = 150ms;

}  // namespace

TrayShell::TrayShell(ShellSetup setup, std::optional<std::string> edge)
    : setup_(std::move(setup)), browser_(setup_) {
  if (!edge) return;
  EdgeAppLaunch launch{.edge = *edge, .start_url = setup_.start_url, .data_folder = setup_.dir + "/window"};
  CentreOnScreen(launch);
  auto command_line = EdgeAppCommandLine(launch);
  // With no command line edge_ stays empty, and every show uses the browser.
  if (!command_line) {
    if (setup_.log) setup_.log("The dashboard opens in the browser: " + command_line.error().Text() + ".");
    return;
  }
  edge_ = std::make_unique<EdgeWindow>(std::move(*command_line));
}

TrayShell::~TrayShell() = default;

void TrayShell::run(const Context& ctx, bool show_at_start) {
  auto tray = TrayIcon::Start([this] { show(); }, setup_.quit);
  if (!tray && setup_.log) setup_.log("Wayloom Companion's tray icon could not be made.");
  {
    std::scoped_lock lock(mu_);
    tray_ = std::move(tray);
  }
  (void)ctx.SleepFor(kOpenDelay);
  bool open;
  {
    std::scoped_lock lock(mu_);
    started_ = true;
    // Reading pending_ and setting started_ under one lock means a show either lands before this
    // and is taken here, or sees started_ and opens on its own.
    open = (show_at_start || pending_) && !ctx.Done();
    pending_ = false;
  }
  if (open) Open();
  while (!ctx.Done()) (void)ctx.SleepFor(std::chrono::hours(1));
  // The window goes with the program, as its close button closes it.
  if (edge_) edge_->Close();
  exitUI();
}

void TrayShell::show() {
  {
    std::scoped_lock lock(mu_);
    if (!started_) {
      pending_ = true;
      return;
    }
  }
  Open();
}

void TrayShell::Open() {
  if (edge_) {
    const Status shown = edge_->Show();
    // On failure the browser opens instead; edge_ is kept, so the next show tries the window
    // again.
    if (shown.ok()) return;
    if (setup_.log) setup_.log("The dashboard opens in the browser: " + shown.error().Text() + ".");
  }
  browser_.show();
}

void TrayShell::exitUI() {
  TrayIcon* tray;
  {
    std::scoped_lock lock(mu_);
    tray = tray_.get();
  }
  // Stop runs outside the lock, and only its first call acts, whether that call comes from run()
  // or from another thread.
  if (tray) tray->Stop();
}

}  // namespace kv::desktop
