#include "engine/engine.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "contract/snapshot.h"
#include "engine/character_state.h"
#include "engine/overlay.h"
#include "engine/state_file.h"
#include "wow/file_path.h"

namespace kv::engine {
namespace {

constexpr std::string_view kChatLog = "Logs/WoWChatLog.txt";

int64_t UnixSeconds(SystemTime time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

bool SameLive(const std::optional<chatlog::Live>& a, const std::optional<chatlog::Live>& b) {
  if (!a || !b) return !a && !b;
  return json::Encode(*a) == json::Encode(*b);
}

}  // namespace

Engine::Engine(Options options) : options_(std::move(options)) { LoadState(); }

Engine::~Engine() { advice_.Wait(); }

void Engine::Log(std::string text) {
  if (options_.logf) {
    options_.logf(std::move(text));
    return;
  }
  fmt::print(stderr, "{} {}\n", FormatLogStamp(std::chrono::system_clock::now()), text);
}

int64_t Engine::NowSeconds() const { return UnixSeconds(options_.now()); }

void Engine::Run(const Context& ctx) {
  using Clock = std::chrono::steady_clock;
  auto next = Clock::now();
  while (!ctx.Done()) {
    Scan(ctx);
    next += kScanInterval;
    const auto now = Clock::now();
    if (next < now) next = now;  // a slow scan drops ticks instead of bunching them
    if (!ctx.SleepFor(next - now)) break;
  }
  advice_.Wait();
}

void Engine::Wait() { advice_.Wait(); }

void Engine::Scan(const Context& ctx) {
  const wow::Inspection found = options_.install();
  if (!found.found) return;
  for (const wow::Flavor& flavor : found.install.flavors) {
    const wow::CharacterListing& listing = Listing(flavor);
    for (size_t i = 0; i < listing.Files().size(); ++i) {
      CheckFile(ctx, flavor, listing.Files()[i], listing.FileStatus(i));
    }
    FollowChatLog(flavor);
  }
  // New history points of this scan are saved once.
  std::scoped_lock lock(mu_);
  if (stateDirty_) SaveStateLocked();
}

const wow::CharacterListing& Engine::Listing(const wow::Flavor& flavor) {
  const SystemTime now = options_.now();
  auto it = listings_.find(flavor.dir);
  if (it == listings_.end() || now - it->second.second >= kRelistInterval ||
      it->second.first.Stale()) {
    it = listings_.insert_or_assign(flavor.dir, std::pair(wow::CharacterListing::Of(flavor), now))
             .first;
  }
  return it->second.first;
}

void Engine::CheckFile(const Context& ctx, const wow::Flavor& flavor,
                       const wow::CharacterFile& file,
                       std::optional<platform::FileStatus> status) {
  if (!status) return;
  {
    std::scoped_lock lock(mu_);
    // Read already, well or not: read again only once it changed.
    auto seen = seenFiles_.find(file.path);
    if (seen != seenFiles_.end() && seen->second == *status) return;
  }
  if (options_.now() - status->modTime < kSettleTime) return;  // still being written

  auto bytes = ReadWholeFile(file.path);
  if (!bytes) return;
  auto read = contract::ReadSnapshot(std::move(*bytes));

  std::scoped_lock lock(mu_);
  seenFiles_[file.path] = *status;
  auto known = byPath_.find(file.path);
  State* state = known == byPath_.end() ? nullptr : FindLocked(known->second);
  if (!read) {
    const Error& error = read.error();
    const auto contract_got = error.ContractGot();
    if (contract_got && state) {
      state->view.problem = fmt::format(
          "Update Wayloom and Wayloom Companion: addon uses companion contract {}, this app "
          "understands {}",
          *contract_got, contract::kContract);
      signalChange();
    }
    if (!error.Is(contract::kNoSnapshot) && !contract_got) {
      Log(fmt::format("Couldn't read {}: {}", file.path, error.Text()));
    }
    return;
  }

  auto snapshot = std::make_shared<const contract::Snapshot>(std::move(*read));
  std::string key = snapshot->character.key;
  if (key.empty()) key = file.character + "-" + file.realm;
  state = FindLocked(key);
  if (!state) {
    auto created = std::make_unique<State>();
    state = created.get();
    characters_[key] = std::move(created);
  }
  byPath_[file.path] = key;

  state->view.key = key;
  state->view.file = file;
  state->view.flavor = flavor.name;
  state->flavorDir = flavor.dir;
  state->view.snapshot = snapshot;
  state->view.problem.clear();
  state->view.updatedAt = Timestamp{options_.now()};

  if (state->history.empty() || state->history.back().at < snapshot->savedAt) {
    state->history = session::Record(std::move(state->history), *snapshot);
    stateDirty_ = true;
  }
  if (!flavor.HasAddon()) state->view.problem = "Wayloom isn't installed in " + flavor.name;
  signalChange();

  const std::string reason = shouldAdvise(*state);
  if (!reason.empty()) startAdvise(ctx, *state, reason);
}

void Engine::FollowChatLog(const wow::Flavor& flavor) {
  chatlog::Tail* tail = nullptr;
  {
    std::scoped_lock lock(mu_);
    auto& slot = tails_[flavor.dir];
    if (!slot) slot = std::make_unique<chatlog::Tail>(wow::JoinPath(flavor.dir, kChatLog));
    tail = slot.get();
  }
  // Only the scan polls a tail, so it needs no lock of its own.
  tail->Poll(options_.now(), options_.zone);
  const int64_t log_at = tail->ModTime() == SystemTime{} ? 0 : UnixSeconds(tail->ModTime());

  std::scoped_lock lock(mu_);
  // The character saved most recently is taken to be the one playing now.
  State* playing = nullptr;
  for (auto& [key, state] : characters_) {
    if (state->flavorDir != flavor.dir || !state->view.snapshot) continue;
    if (!playing || state->view.snapshot->savedAt > playing->view.snapshot->savedAt) {
      playing = state.get();
    }
  }
  bool changed = false;
  for (auto& [key, state] : characters_) {
    if (state->flavorDir != flavor.dir) continue;
    std::optional<chatlog::Live> live;
    if (state.get() == playing) {
      const contract::Snapshot& saved = *state->view.snapshot;
      live = chatlog::Apply(saved.savedAt, saved.character.level, saved.character.xp,
                            saved.character.xpMax, saved.character.rested, tail->Events());
    }
    if (!SameLive(live, state->view.live) || log_at != state->view.chatLogAt) {
      state->view.live = std::move(live);
      state->view.chatLogAt = log_at;
      changed = true;
    }
  }
  if (changed) signalChange();
}

Engine::State* Engine::FindLocked(const std::string& key) {
  auto it = characters_.find(key);
  return it == characters_.end() ? nullptr : it->second.get();
}

std::shared_ptr<const contract::Snapshot> Engine::CurrentLocked(const State& state) const {
  return WithLive(state.view.snapshot, state.view.live);
}

std::vector<Character> Engine::Characters() {
  std::vector<Character> out;
  {
    std::scoped_lock lock(mu_);
    for (const auto& [key, state] : characters_) {
      if (state->view.snapshot || state->view.inbox) out.push_back(state->view);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Character& a, const Character& b) {
    return a.updatedAt.time > b.updatedAt.time;
  });
  return out;
}

std::vector<session::Point> Engine::History(const std::string& key) {
  std::scoped_lock lock(mu_);
  const State* state = FindLocked(key);
  return state ? state->history : std::vector<session::Point>{};
}

std::shared_ptr<const contract::Snapshot> Engine::CurrentSnapshot(const std::string& key) {
  std::scoped_lock lock(mu_);
  const State* state = FindLocked(key);
  return state ? CurrentLocked(*state) : nullptr;
}

std::pair<std::shared_ptr<const contract::Snapshot>, session::Summary> Engine::Session(
    const std::string& key) {
  std::shared_ptr<const contract::Snapshot> current;
  std::vector<session::Point> history;
  {
    std::scoped_lock lock(mu_);
    const State* state = FindLocked(key);
    if (!state || !state->view.snapshot) return {nullptr, {}};
    current = CurrentLocked(*state);
    history = state->history;
  }
  return {current, session::Current(history, *current)};
}

std::pair<report::Report, bool> Engine::Weekly(const std::string& key) {
  std::shared_ptr<const contract::Snapshot> saved;
  std::vector<session::Point> history;
  {
    std::scoped_lock lock(mu_);
    const State* state = FindLocked(key);
    if (!state || !state->view.snapshot) return {report::Report{}, false};
    saved = state->view.snapshot;
    history = state->history;
  }
  return {report::Build(saved->weekLog, history, options_.now(), options_.zone), true};
}

void Engine::LoadState() {
  StateFile file = LoadStateFile(options_.statePath);
  std::scoped_lock lock(mu_);
  for (auto& [key, saved] : file.characters) {
    auto state = std::make_unique<State>();
    state->view.key = key;
    state->view.flavor = wow::BaseName(saved.flavorDir);
    state->view.inbox = std::move(saved.inbox);
    state->flavorDir = std::move(saved.flavorDir);
    state->answeredSeq = saved.answeredSeq;
    state->lastHash = std::move(saved.lastHash);
    state->latency = saved.latency <= 0 ? 1 : saved.latency;
    state->history = std::move(saved.history);
    characters_[key] = std::move(state);
  }
}

void Engine::SaveStateLocked() {
  stateDirty_ = false;
  if (options_.statePath.empty()) return;
  StateFile file;
  for (const auto& [key, state] : characters_) {
    SavedCharacter& saved = file.characters[key];
    saved.flavorDir = state->flavorDir;
    saved.answeredSeq = state->answeredSeq;
    saved.lastHash = state->lastHash;
    saved.latency = state->latency;
    saved.inbox = state->view.inbox;
    saved.history = state->history;
  }
  if (auto status = SaveStateFile(options_.statePath, file); !status) {
    Log("Couldn't save state: " + status.error().Text());
  }
}

}  // namespace kv::engine
