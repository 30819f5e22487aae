/*
 * Store keeps the settings file in memory and writes it whole after every change. Load starts from
 * defaults, decodes the file over them, normalises, fills missing ids and saves once. Every getter
 * and setter then takes mu_ around the shared SettingsFile, and each setter ends in SaveLocked.
 * Secrets stay sealed in the file; they are sealed before taking the lock and opened after
 * releasing it.
 */
#include "config/settings_store.h"

#include <cstdlib>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/fs_path.h"
#include "base/folders.h"
#include "platform/paths.h"
#include "secret/random_text.h"

namespace kv::config {
namespace {

// A speed word is valid exactly when EffortFor maps it, so this check and that mapping share one
// list.
bool IsSpeedWord(const std::string& s) { return !EffortFor(s).empty(); }

bool IsProvider(const std::string& p) {
  return p == "coach" || p == "openai" || p == "mistral" || p == "anthropic";
}

// An empty name, an unset variable and an empty value all come back as an empty string.
std::string Env(std::string_view name) {
  if (name.empty()) return {};
  const char* v = std::getenv(std::string(name).c_str());
  return v == nullptr ? std::string() : std::string(v);
}

void FillModels(Settings& s) {
  if (s.model.empty()) s.model = kDefaultModel;
  if (s.openaiModel.empty()) s.openaiModel = kDefaultOpenAIModel;
  if (s.mistralModel.empty()) s.mistralModel = kDefaultMistralModel;
}

// The rules applied after every change from the dashboard.
void NormaliseUpdate(Settings& s) {
  if (!IsSpeedWord(s.speed)) s.speed = kDefaultSpeed;
  // On update, any region other than the four codes is reset to the default.
  if (s.bnetRegion != "us" && s.bnetRegion != "eu" && s.bnetRegion != "kr" && s.bnetRegion != "tw") {
    s.bnetRegion = kDefaultBnetRegion;
  }
  FillModels(s);
  // An unknown provider becomes "coach", but an empty one stays empty here.
  if (!s.aiProvider.empty() && !IsProvider(s.aiProvider)) s.aiProvider = "coach";
}

// The rules applied when the file is read.
void NormaliseLoad(SettingsFile& f) {
  Settings& s = f.settings;
  if (!IsSpeedWord(s.speed)) s.speed = kDefaultSpeed;
  FillModels(s);
  if (!s.aiProvider.empty() && !IsProvider(s.aiProvider)) s.aiProvider = "coach";
  // On load, an empty provider is chosen: a saved key or the environment variable makes it
  // "anthropic", otherwise "coach".
  if (s.aiProvider.empty()) {
    s.aiProvider = !f.apiKey.empty() || !Env("ANTHROPIC_API_KEY").empty() ? "anthropic" : "coach";
  }
  // Unlike updates, loading only fills an empty region and keeps any other value.
  if (s.bnetRegion.empty()) s.bnetRegion = kDefaultBnetRegion;
}

}  // namespace

Result<std::string> Store::Dir() {
  auto base = platform::UserConfigDir();
  if (!base) return base.error();
  return *base + "/Korvel Companion";
}

Store::Store(std::string folder, secret::Sealer sealer)
    : folder_(std::move(folder)), sealer_(std::move(sealer)) {}

Result<std::unique_ptr<Store>> Store::Load(const std::string& folder) {
  return Load(folder, secret::Sealer::ForCurrentUser());
}

Result<std::unique_ptr<Store>> Store::Load(const std::string& folder, secret::Sealer sealer) {
  // Owner-only where we make it; a folder that exists keeps its mode.
  if (auto made = MakeFolders(folder, 0700); !made) return made.error();

  std::unique_ptr<Store> store(new Store(folder, std::move(sealer)));
  SettingsFile& f = store->file_;
  // Decoding writes into this same SettingsFile after these defaults are set.
  f.settings.model = kDefaultModel;
  f.settings.speed = kDefaultSpeed;
  f.settings.autoAdvice = true;

  auto text = ReadWholeFile(store->SettingsPath());
  if (text) {
    if (auto s = json::Decode(*text, f); !s) {
      return Error::Wrap("settings file is damaged", s.error());
    }
  } else if (std::error_code ec; !std::filesystem::exists(FsPath(store->SettingsPath()), ec) && !ec) {
    // No file yet: start from the defaults.
  } else {
    return text.error();
  }
  NormaliseLoad(f);
  // A token or install id shorter than 32 characters, an empty one included, is regenerated before
  // the first save.
  if (f.token.size() < 32) {
    auto token = secret::RandomHex(24);
    if (!token) return token.error();
    f.token = *token;
  }
  if (f.install.size() < 32) {
    auto install = secret::RandomHex(16);
    if (!install) return install.error();
    f.install = *install;
  }
  // Load always saves once, so defaults, normalisation and fresh ids reach disk before the store
  // is returned.
  std::scoped_lock lock(store->mu_);
  if (auto s = store->SaveLocked(); !s) return s.error();
  return store;
}

// Callers must hold mu_. The whole file is rewritten through WriteFileAtomic with owner-only modes
// and a fixed temporary name.
Status Store::SaveLocked() {
  return WriteFileAtomic(SettingsPath(), json::Encode(file_, json::Style::kIndented),
                         {.mode = 0600, .folder_mode = 0700, .temp_name = "settings.json.tmp"});
}

Settings Store::Settings() const {
  std::scoped_lock lock(mu_);
  return file_.settings;
}

Status Store::Update(const std::function<void(config::Settings&)>& change) {
  std::scoped_lock lock(mu_);
  // The callback runs while mu_ is held, and its result is normalised before saving, so a bad
  // speed or region never reaches disk.
  change(file_.settings);
  NormaliseUpdate(file_.settings);
  return SaveLocked();
}

int64_t Store::Port() const {
  std::scoped_lock lock(mu_);
  return file_.port;
}

std::string Store::Token() const {
  std::scoped_lock lock(mu_);
  return file_.token;
}

std::string Store::Install() const {
  std::scoped_lock lock(mu_);
  return file_.install;
}

std::string Store::LastReport() const {
  std::scoped_lock lock(mu_);
  return file_.lastReport;
}

Status Store::SetLastReport(const std::string& digest) {
  std::scoped_lock lock(mu_);
  file_.lastReport = digest;
  return SaveLocked();
}

Result<std::string> Store::SealOrEmpty(const std::string& secret) const {
  // An empty secret stays empty instead of being sealed, so an empty field means nothing is saved.
  if (secret.empty()) return std::string();
  return sealer_.Seal(secret);
}

// Sealing happens before taking mu_, so the lock covers only the assignment and the save; `field`
// picks which member is written.
Status Store::StoreSealed(std::string SettingsFile::*field, const std::string& secret) {
  auto sealed = SealOrEmpty(secret);
  if (!sealed) return sealed.error();
  std::scoped_lock lock(mu_);
  file_.*field = std::move(*sealed);
  return SaveLocked();
}

Result<std::string> Store::APIKey() const { return ProviderKey("anthropic"); }

Status Store::SetAPIKey(const std::string& key) { return StoreSealed(&SettingsFile::apiKey, key); }

namespace {
// Any other provider, "coach" included, gives a null member pointer, which callers check first.
std::string SettingsFile::*KeyField(const std::string& provider) {
  if (provider == "anthropic") return &SettingsFile::apiKey;
  if (provider == "openai") return &SettingsFile::openaiKey;
  if (provider == "mistral") return &SettingsFile::mistralKey;
  return nullptr;
}
}  // namespace

Result<std::string> Store::ProviderKey(const std::string& provider) const {
  const auto field = KeyField(provider);
  if (field == nullptr) return std::string();
  // A non-empty environment variable wins over the saved key.
  if (std::string env = Env(KeyVariable(provider)); !env.empty()) return env;
  std::string sealed;
  {
    std::scoped_lock lock(mu_);
    sealed = file_.*field;
  }
  return sealer_.Open(sealed);
}

Status Store::SetProviderKey(const std::string& provider, const std::string& key) {
  const auto field = KeyField(provider);
  if (field == nullptr) return Error("unknown AI provider");
  return StoreSealed(field, key);
}

std::string Store::SavedKey(const std::string& provider) const {
  const auto field = KeyField(provider);
  if (field == nullptr) return {};
  std::string sealed;
  {
    std::scoped_lock lock(mu_);
    sealed = file_.*field;
  }
  // Unlike ProviderKey, this skips the environment and turns a failure to open into an empty
  // string.
  return sealer_.Open(sealed).value_or(std::string());
}

SyncState Store::Sync() const {
  std::scoped_lock lock(mu_);
  return {file_.syncRev, file_.keepKeys};
}

Status Store::SetSync(int64_t revision, bool keep_keys) {
  std::scoped_lock lock(mu_);
  file_.syncRev = revision;
  file_.keepKeys = keep_keys;
  return SaveLocked();
}

Result<CoachCredentials> Store::CoachToken() const {
  std::string sealed, email;
  {
    std::scoped_lock lock(mu_);
    sealed = file_.coachToken;
    email = file_.coachEmail;
  }
  auto token = sealer_.Open(sealed);
  if (!token) return token.error();
  return CoachCredentials{std::move(*token), std::move(email)};
}

Status Store::SetCoachToken(const std::string& token, const std::string& email) {
  auto sealed = SealOrEmpty(token);
  if (!sealed) return sealed.error();
  std::scoped_lock lock(mu_);
  file_.coachToken = std::move(*sealed);
  if (token.empty()) {
    // Signing out forgets the account's bookkeeping too.
    file_.coachEmail.clear();
    file_.syncRev = 0;
    file_.keepKeys = false;
  } else {
    file_.coachEmail = email;
  }
  return SaveLocked();
}

Result<std::string> Store::PhoneToken() {
  // phone_mu_ covers the check and the creation together, so two first callers cannot each make
  // and save a different token. mu_ is taken only for the read.
  std::scoped_lock making(phone_mu_);
  std::string sealed;
  {
    std::scoped_lock lock(mu_);
    sealed = file_.phoneToken;
  }
  // A missing token is created and saved on its first request.
  if (sealed.empty()) return MakePhoneToken();
  return sealer_.Open(sealed);
}

Result<std::string> Store::NewPhoneToken() {
  std::scoped_lock making(phone_mu_);
  return MakePhoneToken();
}

Result<std::string> Store::MakePhoneToken() {
  auto token = secret::RandomHex(24);
  if (!token) return token.error();
  if (auto stored = StoreSealed(&SettingsFile::phoneToken, *token); !stored) return stored.error();
  return *token;
}

Result<BnetCredentials> Store::BnetToken() const {
  std::string sealed;
  SystemTime expires;
  {
    std::scoped_lock lock(mu_);
    sealed = file_.bnetToken;
    expires = file_.bnetExpires.time;
  }
  auto token = sealer_.Open(sealed);
  if (!token) return token.error();
  return BnetCredentials{std::move(*token), expires};
}

Status Store::SetBnetToken(const std::string& token, SystemTime expires) {
  auto sealed = SealOrEmpty(token);
  if (!sealed) return sealed.error();
  std::scoped_lock lock(mu_);
  file_.bnetToken = std::move(*sealed);
  // Clearing the token also clears its expiry, so no stale time is left behind.
  file_.bnetExpires.time = token.empty() ? SystemTime{} : expires;
  return SaveLocked();
}

std::map<std::string, std::string> Store::BnetLinks() const {
  std::scoped_lock lock(mu_);
  return file_.bnetLinks;
}

Status Store::SetBnetLink(const std::string& key, const std::string& value) {
  std::scoped_lock lock(mu_);
  // An empty value removes the link instead of storing an empty entry.
  if (value.empty()) {
    file_.bnetLinks.erase(key);
  } else {
    file_.bnetLinks[key] = value;
  }
  return SaveLocked();
}

Status Store::ClearBnet() {
  std::scoped_lock lock(mu_);
  file_.bnetToken.clear();
  file_.bnetExpires.time = SystemTime{};
  file_.bnetLinks.clear();
  return SaveLocked();
}

// Every file path hangs off the folder given to Load.
std::string Store::SettingsPath() const { return folder_ + "/settings.json"; }
std::string Store::StatePath() const { return folder_ + "/state.json"; }
std::string Store::GoalsPath() const { return folder_ + "/goals.json"; }
std::string Store::CacheDir() const { return folder_ + "/cache"; }

}  // namespace kv::config
