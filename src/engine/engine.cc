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

Engine::Engine(Options options)
    : options_(std::move(options)), advice_(options_.adviceWorkers) {
  LoadState();
}

Engine::~Engine() { advice_.Wait(); }

void Engine::LogLocked(std::string text) { pendingLog_.push_back(std::move(text)); }

void Engine::Log(std::string text) {
  {
    std::scoped_lock lock(mu_);
    LogLocked(std::move(text));
  }
  FlushLog();
}

void Engine::FlushLog() {
  for (;;) {
    {
      // One thread at a time hands lines over, so they keep their order;
      // a thread that finds another doing it leaves its lines to that one.
      std::unique_lock handing(logMu_, std::try_to_lock);
      if (!handing) return;
      for (;;) {
        std::vector<std::string> lines;
        {
          std::scoped_lock lock(mu_);
          lines.swap(pendingLog_);
        }
        if (lines.empty()) break;
        for (std::string& line : lines) {
          if (options_.logf) {
            options_.logf(std::move(line));
          } else {
            fmt::print(stderr, "{} {}\n", FormatLogStamp(std::chrono::system_clock::now()), line);
          }
        }
      }
    }
    // Lines queued while this thread still held logMu_ were left to it.
    std::scoped_lock lock(mu_);
    if (pendingLog_.empty()) return;
  }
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
  std::scoped_lock scanning(scanMu_);
  const wow::Inspection found = options_.install();
  if (!found.found) return;
  for (const wow::Flavor& flavor : found.install.flavors) {
    const wow::CharacterListing& listing = Listing(flavor);
    for (size_t i = 0; i < listing.Files().size(); ++i) {
      CheckFile(ctx, flavor, listing.Files()[i], listing.FileStatus(i));
      FlushLog();
    }
    FollowChatLog(flavor);
  }
  // New history points of this scan are saved once.
  bool dirty = false;
  {
    std::scoped_lock lock(mu_);
    dirty = stateDirty_;
  }
  if (dirty) SaveState();
  FlushLog();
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

  if (!read) {
    std::scoped_lock lock(mu_);
    seenFiles_[file.path] = *status;
    auto known = byPath_.find(file.path);
    State* state = known == byPath_.end() ? nullptr : FindLocked(known->second);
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
      LogLocked(fmt::format("Couldn't read {}: {}", file.path, error.Text()));
    }
    return;
  }

  auto snapshot = std::make_shared<const contract::Snapshot>(std::move(*read));
  std::string key = snapshot->character.key;
  if (key.empty()) key = file.character + "-" + file.realm;

  // The new history point is made outside the lock; only the scan adds
  // points, so the history cannot change meanwhile.
  SharedHistory history;
  {
    std::scoped_lock lock(mu_);
    const State* state = FindLocked(key);
    if (state) history = state->history;
  }
  const bool new_point = !history || history->empty() || history->back().at < snapshot->savedAt;
  if (new_point) {
    history = std::make_shared<const std::vector<session::Point>>(
        session::Record(history ? *history : std::vector<session::Point>{}, *snapshot));
  }

  State* state = nullptr;
  {
    std::scoped_lock lock(mu_);
    seenFiles_[file.path] = *status;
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
    if (new_point) {
      state->history = std::move(history);
      stateDirty_ = true;
    }
    if (!flavor.HasAddon()) state->view.problem = "Wayloom isn't installed in " + flavor.name;
    signalChange();
  }
  adviseIfDue(ctx, *state);
}

void Engine::FollowChatLog(const wow::Flavor& flavor) {
  chatlog::Tail* tail = nullptr;
  // This flavour's characters as they are now; only the scan changes their
  // snapshots and live progress, so the copies stay current.
  std::vector<std::pair<State*, Copy>> shown;
  std::vector<int64_t> shown_at;
  {
    std::scoped_lock lock(mu_);
    auto& slot = tails_[flavor.dir];
    if (!slot) slot = std::make_unique<chatlog::Tail>(wow::JoinPath(flavor.dir, kChatLog));
    tail = slot.get();
    for (auto& [key, state] : characters_) {
      if (state->flavorDir != flavor.dir) continue;
      shown.emplace_back(state.get(), CopyLocked(*state));
      shown_at.push_back(state->view.chatLogAt);
    }
  }
  // Only the scan polls a tail, so it needs no lock of its own.
  tail->Poll(options_.now(), options_.zone);
  const int64_t log_at = tail->ModTime() == SystemTime{} ? 0 : UnixSeconds(tail->ModTime());

  // The character saved most recently is taken to be the one playing now.
  const Copy* playing = nullptr;
  for (const auto& [state, copy] : shown) {
    if (!copy.snapshot) continue;
    if (!playing || copy.snapshot->savedAt > playing->snapshot->savedAt) playing = &copy;
  }
  std::vector<std::pair<State*, std::optional<chatlog::Live>>> changes;
  for (size_t i = 0; i < shown.size(); ++i) {
    const Copy& copy = shown[i].second;
    std::optional<chatlog::Live> live;
    if (&copy == playing) {
      const contract::Snapshot& saved = *copy.snapshot;
      live = chatlog::Apply(saved.savedAt, saved.character.level, saved.character.xp,
                            saved.character.xpMax, saved.character.rested, tail->Events());
    }
    if (!SameLive(live, copy.live) || log_at != shown_at[i]) {
      changes.emplace_back(shown[i].first, std::move(live));
    }
  }
  if (changes.empty()) return;
  {
    std::scoped_lock lock(mu_);
    for (auto& [state, live] : changes) {
      state->view.live = std::move(live);
      state->view.chatLogAt = log_at;
    }
  }
  signalChange();
}

Engine::State* Engine::FindLocked(const std::string& key) {
  auto it = characters_.find(key);
  return it == characters_.end() ? nullptr : it->second.get();
}

Engine::Copy Engine::CopyLocked(const State& state) const {
  return Copy{state.view.snapshot, state.view.live, state.history};
}

std::shared_ptr<const contract::Snapshot> Engine::Current(const Copy& copy) {
  return WithLive(copy.snapshot, copy.live);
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
  SharedHistory history;
  {
    std::scoped_lock lock(mu_);
    const State* state = FindLocked(key);
    if (!state) return {};
    history = state->history;
  }
  return *history;
}

std::shared_ptr<const contract::Snapshot> Engine::CurrentSnapshot(const std::string& key) {
  Copy copy;
  {
    std::scoped_lock lock(mu_);
    const State* state = FindLocked(key);
    if (!state) return nullptr;
    copy = CopyLocked(*state);
  }
  return Current(copy);
}

std::pair<std::shared_ptr<const contract::Snapshot>, session::Summary> Engine::Session(
    const std::string& key) {
  Copy copy;
  {
    std::scoped_lock lock(mu_);
    const State* state = FindLocked(key);
    if (!state || !state->view.snapshot) return {nullptr, {}};
    copy = CopyLocked(*state);
  }
  auto current = Current(copy);
  return {current, session::Current(*copy.history, *current)};
}

std::pair<report::Report, bool> Engine::Weekly(const std::string& key) {
  Copy copy;
  {
    std::scoped_lock lock(mu_);
    const State* state = FindLocked(key);
    if (!state || !state->view.snapshot) return {report::Report{}, false};
    copy = CopyLocked(*state);
  }
  return {report::Build(copy.snapshot->weekLog, *copy.history, options_.now(), options_.zone),
          true};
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
    state->history = std::make_shared<const std::vector<session::Point>>(std::move(saved.history));
    characters_[key] = std::move(state);
  }
}

void Engine::SaveState() {
  if (options_.statePath.empty()) return;
  // Under the lock only the small fields are copied; inboxes and histories
  // are shared records, copied into the file outside it.
  struct Saved {
    SavedCharacter fields;
    SharedHistory history;
  };
  std::map<std::string, Saved> copies;
  uint64_t stamp = 0;
  {
    std::scoped_lock lock(mu_);
    stateDirty_ = false;
    for (const auto& [key, state] : characters_) {
      Saved& saved = copies[key];
      saved.fields.flavorDir = state->flavorDir;
      saved.fields.answeredSeq = state->answeredSeq;
      saved.fields.lastHash = state->lastHash;
      saved.fields.latency = state->latency;
      saved.fields.inbox = state->view.inbox;
      saved.history = state->history;
    }
    stamp = stateFile_.Stamp();
  }
  Status status = stateFile_.Write(stamp, [&]() -> Status {
    StateFile file;
    for (auto& [key, saved] : copies) {
      SavedCharacter& out = file.characters[key];
      out = std::move(saved.fields);
      out.history = *saved.history;
    }
    return SaveStateFile(options_.statePath, file);
  });
  if (!status) Log("Couldn't save state: " + status.error().Text());
}

}  // namespace kv::engine
