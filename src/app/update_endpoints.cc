// Self-update in the core: the check for new releases, the offer in the
// dashboard's state, and POST /api/update, which installs the offer and
// restarts into it.
#include <utility>

#include "app/app.h"
#include "app/respond.h"
#include "update/program_file.h"

namespace kv::app {
namespace {

using namespace std::chrono_literals;

constexpr auto kCheckLimit = 60s;
constexpr auto kCheckEvery = 6h;
constexpr auto kApplyLimit = 300s;
// Lets the install's answer reach the dashboard before the program goes.
constexpr auto kRestartPause = 500ms;

struct updateAnswer {
  std::string version;
};
KV_JSON_FIELDS(updateAnswer, json::Field("version", &updateAnswer::version))

}  // namespace

void App::SetSelfUpdate(SelfUpdate setup) {
  self_update_ = std::move(setup);
  updater_ = std::make_unique<update::Updater>(self_update_.updater);
}

bool App::UpdatesEnabled() const {
  return updater_->Enabled() && self_update_.kind != platform::InstallKind::kBuildFolder;
}

updateView App::UpdateView() {
  std::scoped_lock lock(mu_);
  return UpdateViewOf(upd_, UpdatesEnabled(), self_update_.kind);
}

void App::checkUpdates(const Context& ctx) {
  if (!self_update_.program.empty()) update::Cleanup(self_update_.program);
  do {
    // Unreachable hosts, bad signatures and damaged manifests keep the
    // offer as it was, silently.
    auto offer = updater_->Check(ctx.WithTimeout(kCheckLimit));
    if (!offer) continue;
    {
      std::scoped_lock lock(mu_);
      upd_.offer = *offer;
      upd_.error.clear();
    }
    if (*offer) Logf("Wayloom Companion {} is available.", (*offer)->version);
    broadcast();
  } while (ctx.SleepFor(kCheckEvery));
}

void App::UpdateRolledBack(const std::string& why) {
  {
    std::scoped_lock lock(mu_);
    upd_.restart_error = why;
  }
  Logf("Update failed: {}", why);
}

void App::handleUpdate(const Context&, const web::Request&, web::Response& res, const PathValues&) {
  std::optional<update::Manifest> offer;
  std::string refusal;
  {
    std::scoped_lock lock(mu_);
    if (!upd_.offer) {
      refusal = "no update to install";
    } else if (upd_.applying) {
      refusal = "already updating";
    } else if (self_update_.kind != platform::InstallKind::kOwnFolder) {
      refusal = "this copy is updated by your package manager, not by itself";
    } else {
      offer = upd_.offer;
      upd_.applying = true;
      upd_.error.clear();
      upd_.restart_error.clear();
    }
  }
  if (!offer) {
    writeError(res, 409, refusal);
    return;
  }
  broadcast();
  const Status applied = self_update_.program.empty()
                             ? Status(Error("can't find this program's file"))
                             : updater_->Apply(background_.WithTimeout(kApplyLimit), *offer, self_update_.program);
  if (!applied) {
    const std::string text = applied.error().Text();
    {
      std::scoped_lock lock(mu_);
      upd_.applying = false;
      upd_.error = text;
    }
    Logf("Update failed: {}", text);
    writeError(res, 502, text);
    return;
  }
  Logf("Updated to {}. Restarting.", offer->version);
  writeRecord(res, updateAnswer{offer->version});
  // The applying flag stays set until this process ends.
  if (Restart) {
    restart_tasks_.Go([this] {
      if (background_.SleepFor(kRestartPause)) Restart();
    });
  }
}

}  // namespace kv::app
