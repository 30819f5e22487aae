// The Wayloom account's background side: the account record and its
// refresh loop, the signed-in PCs, and settings sync between PCs (push and
// pull, one at a time under the sync lock).
#include <algorithm>

#include "advisor/ai_view.h"
#include "advisor/selection.h"
#include "app/api_key_shape.h"
#include "app/app.h"

namespace kv::app {

namespace {

constexpr auto kAccountWake = std::chrono::seconds(5);
constexpr auto kAccountSpacing = std::chrono::seconds(180);
constexpr auto kKeysOffLongest = std::chrono::minutes(5);

// PUT /v1/account/sync's answer.
struct revAnswer {
  int64_t rev = 0;
};
KV_JSON_FIELDS(revAnswer, json::Field("rev", &revAnswer::rev))

// GET /v1/account/devices's answer.
struct devicesAnswer {
  std::vector<Device> devices;
};
KV_JSON_FIELDS(devicesAnswer, json::Field("devices", &devicesAnswer::devices))

bool IsRegion(std::string_view region) {
  return region == "us" || region == "eu" || region == "kr" || region == "tw";
}

// The pulled settings that pass the checks the dashboard's own settings
// pass; anything else keeps this PC's value.
void TakePulled(const syncedSettings& pulled, bool provider_has_key, config::Settings& s) {
  const auto& claude = advisor::kClaudeModels;
  if (std::find(claude.begin(), claude.end(), pulled.model) != claude.end()) s.model = pulled.model;
  if (const std::string name = advisor::cleanModel(pulled.openaiModel); !name.empty()) s.openaiModel = name;
  if (const std::string name = advisor::cleanModel(pulled.mistralModel); !name.empty()) s.mistralModel = name;
  if (!config::EffortFor(pulled.speed).empty()) s.speed = pulled.speed;
  if (pulled.autoAdvice) s.autoAdvice = *pulled.autoAdvice;
  if (IsRegion(pulled.bnetRegion)) s.bnetRegion = pulled.bnetRegion;
  const std::string& provider = pulled.aiProvider;
  if (provider == "coach") {
    s.aiProvider = provider;
  } else if (provider == "openai" || provider == "mistral" || provider == "anthropic") {
    s.aiProvider = provider_has_key ? provider : "coach";
  }
}

}  // namespace

std::string App::coachToken() {
  auto credentials = Config->CoachToken();
  return credentials ? credentials->token : std::string();
}

bool App::coachReady() {
  if (coachToken().empty()) return false;
  const auto account = account_.Account();
  return !account || account->goldLeft > 0;
}

coachView App::CoachView() {
  const std::string server = advisor::CoachServer();
  auto credentials = Config->CoachToken();
  const bool signed_in = credentials && !credentials->token.empty();
  return account_.View(!server.empty(), signed_in, credentials ? credentials->email : "", Config->Sync().keepKeys);
}

void App::signInEnded() {
  account_.SignedOut("Your Wayloom sign-in ended. Sign in again.");
  (void)Config->SetCoachToken("", "");
  broadcast();
}

Status App::CoachRefresh(const Context& ctx) {
  const std::string token = coachToken();
  if (token.empty()) return Ok();
  const auto generation = account_.Current();
  CoachAccount fresh;
  if (auto read = accountClient_.coachCall(ctx, "GET", "/v1/coach/account", token, NoBody{}, &fresh); !read) {
    if (read.error().Is(kSignedOut)) {
      if (account_.Current() == generation) signInEnded();
    } else {
      account_.SetError(read.error().ShownText());
      broadcast();
    }
    return read;
  }
  if (!account_.SetAccount(generation, fresh)) return Ok();
  if (Config->Sync().revision < fresh.syncRev) {
    // Recorded by the pull's own log; the refresh itself went well.
    if (auto pulled = accountPull(ctx, Pull::kRefresh); !pulled && !pulled.error().Is(kSignedOut)) {
      Logf("Couldn't load settings from your Wayloom account: {}", pulled.error().ShownText());
    }
  }
  refreshDevices(ctx);
  broadcast();
  const config::Settings settings = Config->Settings();
  if (settings.coachAPI != fresh.api || settings.coachModel != fresh.model) {
    (void)Config->Update([&](config::Settings& s) {
      s.coachAPI = fresh.api;
      s.coachModel = fresh.model;
    });
  }
  return Ok();
}

void App::coachLoop(const Context& ctx) {
  if (advisor::CoachServer().empty()) return;
  (void)CoachRefresh(ctx);
  auto last = std::chrono::steady_clock::now();
  while (ctx.SleepFor(kAccountWake)) {
    if (std::chrono::steady_clock::now() - last <= kAccountSpacing) continue;
    (void)CoachRefresh(ctx);
    last = std::chrono::steady_clock::now();
  }
}

void App::refreshDevices(const Context& ctx) {
  const std::string token = coachToken();
  if (token.empty()) return;
  const auto generation = account_.Current();
  devicesAnswer answer;
  if (accountClient_.coachCall(ctx, "GET", "/v1/account/devices", token, NoBody{}, &answer)) {
    account_.SetDevices(generation, std::move(answer.devices));
  }
}

Status App::accountPush(const Context& ctx) {
  const auto generation = account_.Current();
  const std::string token = coachToken();
  if (token.empty()) return Ok();
  std::scoped_lock sync(account_.SyncLock());
  // Settings another PC saved since this one last synced come first, so
  // that this push never puts older values over them.
  if (const auto account = account_.Account(); account && account->syncRev > Config->Sync().revision) {
    if (auto pulled = pullLocked(ctx, token, generation, Pull::kRefresh); !pulled) return pulled.error();
  }
  const config::Settings s = Config->Settings();
  const bool keep = Config->Sync().keepKeys;
  syncedSettings synced{s.aiProvider, s.model, s.openaiModel, s.mistralModel, s.speed, s.autoAdvice, s.bnetRegion};
  syncPayload record;
  record.settings = json::ToJson(synced);
  record.keepKeys = keep;
  if (keep) {
    for (const char* provider : kSyncedKeyProviders) {
      if (std::string key = Config->SavedKey(provider); !key.empty()) record.keys[provider] = std::move(key);
    }
  }
  revAnswer answer;
  if (auto put = accountClient_.coachCall(ctx, "PUT", "/v1/account/sync", token, record, &answer); !put) return put;
  if (answer.rev <= 0) return Error(std::string(kIncompleteAnswer));
  Status stored = Ok();
  account_.IfCurrent(generation, [&] {
    stored = Config->SetSync(answer.rev, keep);
  });
  if (stored && !keep) account_.KeysRemoved();
  return stored;
}

void App::accountPushLater() {
  if (coachToken().empty()) return;
  account_tasks_.Go([this] {
    const Context ctx = background_.WithCancel();
    if (auto pushed = accountPush(ctx); !pushed && !pushed.error().Is(kSignedOut) && !ctx.Done()) {
      Logf("Couldn't save settings to your Wayloom account: {}", pushed.error().ShownText());
    }
  });
}

Status App::accountPull(const Context& ctx, Pull reason) {
  const auto generation = account_.Current();
  const std::string token = coachToken();
  if (token.empty()) return Ok();
  Result<bool> pulled = false;
  {
    std::scoped_lock sync(account_.SyncLock());
    pulled = pullLocked(ctx, token, generation, reason);
  }
  if (!pulled) return pulled.error();
  if (!*pulled && reason == Pull::kAfterSignIn) return accountPush(ctx);
  return Ok();
}

Result<bool> App::pullLocked(const Context& ctx, const std::string& token, AccountState::Generation generation,
                             Pull reason) {
  syncPayload record;
  if (auto read = accountClient_.coachCall(ctx, "GET", "/v1/account/sync", token, NoBody{}, &record); !read) {
    return read.error();
  }
  if (record.rev == 0) return false;
  int keys_stored = 0;
  // A removal of the keys still owed to the account is not undone by what
  // the account says before it happened.
  const bool keep = record.keepKeys && !account_.KeysOffOwed();
  bool applied = account_.IfCurrent(generation, [&] {
    for (const char* provider : kSyncedKeyProviders) {
      const auto found = record.keys.find(provider);
      if (found == record.keys.end() || found->second.empty()) continue;
      if (!KeyComplaint(provider, found->second).empty() || !Config->SavedKey(provider).empty()) continue;
      if (Config->SetProviderKey(provider, found->second)) ++keys_stored;
    }
    syncedSettings pulled;
    if (!json::FromJson(record.settings, pulled)) pulled = {};
    bool provider_has_key = false;
    if (pulled.aiProvider != "coach") {
      auto key = Config->ProviderKey(pulled.aiProvider);
      provider_has_key = key && !key->empty();
    }
    (void)Config->Update([&](config::Settings& s) { TakePulled(pulled, provider_has_key, s); });
    (void)Config->SetSync(record.rev, keep);
  });
  if (!applied) return true;
  if (keys_stored > 0) {
    Logf("Your API key came from your Wayloom account");
  } else if (reason != Pull::kAfterSignIn) {
    Logf("Settings updated from your Wayloom account");
  }
  broadcast();
  return true;
}

void App::retryKeysOff() {
  const auto generation = account_.Current();
  account_tasks_.Go([this, generation] {
    auto pause = std::chrono::duration_cast<std::chrono::steady_clock::duration>(KeysOffRetry);
    while (background_.SleepFor(pause)) {
      if (account_.Current() != generation || !account_.KeysOffOwed()) return;
      auto pushed = accountPush(background_);
      if (pushed) {
        Logf("Your API keys were removed from your Wayloom account. They stay on this PC.");
        return;
      }
      if (pushed.error().Is(kSignedOut)) return;
      pause = std::min<std::chrono::steady_clock::duration>(pause * 2, kKeysOffLongest);
    }
  });
}

}  // namespace kv::app
