// The advice cycle: when a character gets new AI advice, the request on a
// worker of the advice pool, and the inbox file the addon reads. The
// engine's lock is taken only to read and store the character's records;
// the provider, hashing, sanitising and file writes run outside it.
#include <cmath>
#include <set>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/fs_path.h"
#include "contract/inbox_file.h"
#include "engine/character_state.h"
#include "engine/engine.h"
#include "engine/for_game.h"
#include "engine/state_file.h"
#include "engine/state_hash.h"
#include "wow/addon_folder_lock.h"
#include "wow/file_path.h"

namespace kv::engine {
namespace {

constexpr std::string_view kNoGameData =
    "no game data for this character yet: log in and type /kv sync";

}  // namespace

json::Int NextLatency(json::Int estimate, int64_t seconds) {
  if (seconds <= 0) return estimate;
  // Halved first: a stored estimate may be as large as the file holds.
  return estimate / 2 + seconds / 2 + (estimate % 2 + seconds % 2 + 1) / 2;
}

std::string Engine::shouldAdviseLocked(State& state) {
  if (state.advising || !state.view.snapshot) return "";
  const contract::Snapshot& saved = *state.view.snapshot;
  if (state.answeredSeq < saved.requestSeq &&
      NowSeconds() - saved.savedAt < kRequestMaxAgeSeconds) {
    return "request";
  }
  // A request too old to answer is passed over.
  state.answeredSeq = std::max(state.answeredSeq, saved.requestSeq);
  const bool waited = options_.now() - state.lastAuto > std::chrono::seconds(kAutoIntervalSeconds);
  if (saved.reason == "auto" && waited) return "auto";
  return "";
}

void Engine::adviseIfDue(const Context& ctx, State& state) {
  std::string reason;
  Copy copy;
  std::string last_hash;
  {
    std::scoped_lock lock(mu_);
    reason = shouldAdviseLocked(state);
    if (reason.empty() || ctx.Done()) return;
    copy = CopyLocked(state);
    last_hash = state.lastHash;
    if (reason == "request") state.advising = true;
  }
  auto current = Current(copy);
  if (reason == "auto") {
    // Only a state the AI has not seen yet is worth automatic advice.
    if (!options_.autoAdvice || !options_.autoAdvice()) return;
    if (StateHash(*current) == last_hash) return;
    std::scoped_lock lock(mu_);
    // Another save or request moved on meanwhile; it decides for itself.
    if (state.advising || state.view.snapshot != copy.snapshot || state.lastHash != last_hash ||
        shouldAdviseLocked(state) != "auto") {
      return;
    }
    state.advising = true;
  }
  startAdvise(ctx, state, reason, std::move(current));
}

void Engine::startAdvise(const Context& ctx, State& state, const std::string& reason,
                         std::shared_ptr<const contract::Snapshot> current) {
  auto provider = options_.provider ? options_.provider() : Error("no AI provider");
  if (!provider) {
    finish(state, current, std::nullopt, Error::User(provider.error().Text()), 0);
    std::scoped_lock lock(mu_);
    state.advising = false;
    return;
  }
  std::shared_ptr<advisor::Provider> chosen = *provider;
  {
    std::scoped_lock lock(mu_);
    state.view.thinking = true;
    if (reason == "auto") state.lastAuto = options_.now();
    LogLocked(fmt::format("Asking {} for {} (level {}, {})", chosen->Name(), state.view.key,
                          current->character.level, reason));
  }
  signalChange();
  advice_.Post([this, ctx, &state, chosen, current] {
    runAdvice(ctx, state, chosen, current);
    FlushLog();
  });
}

void Engine::runAdvice(const Context& ctx, State& state,
                       std::shared_ptr<advisor::Provider> provider,
                       std::shared_ptr<const contract::Snapshot> current) {
  if (ctx.Done()) {
    // The run ended while this request waited for a worker: drop it
    // unanswered, so that it is asked again after the next start.
    {
      std::scoped_lock lock(mu_);
      state.view.thinking = false;
      state.advising = false;
    }
    signalChange();
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  const Context limited = ctx.WithTimeout(options_.adviceTimeout);
  auto advice = provider->Advise(limited, *current);
  limited.Cancel();
  std::optional<contract::Inbox> inbox;
  std::optional<Error> error;
  if (advice) {
    inbox = std::move(*advice);
    inbox->source = provider->Name();
  } else {
    error = advice.error();
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  finish(state, current, std::move(inbox), std::move(error), std::llround(took.count()));
  {
    std::scoped_lock lock(mu_);
    state.advising = false;
  }
  // A request that came in meanwhile is served now.
  adviseIfDue(ctx, state);
}

void Engine::finish(State& state, const std::shared_ptr<const contract::Snapshot>& snapshot,
                    std::optional<contract::Inbox> inbox, std::optional<Error> error,
                    int64_t seconds) {
  // What depends only on the snapshot and the answer is worked out before
  // the lock is taken.
  const std::string hash = StateHash(*snapshot);
  const auto known = contract::KnownQuestIDs(*snapshot);
  std::string message;
  std::optional<std::string> inner_detail;
  if (error) {
    message = error->Text();
    if (const Error* user = error->FindUser()) {
      message = user->Text();
      if (const Error* inner = user->Cause()) inner_detail = inner->Detail();
    }
  }

  // The next inbox builds on the current one, which only finish and Pin
  // replace; holding nextInbox keeps it from changing until it is stored.
  std::unique_lock building(state.nextInbox);
  std::shared_ptr<const contract::Inbox> previous;
  std::string key;
  json::Int latency = 0;
  {
    std::scoped_lock lock(mu_);
    previous = state.view.inbox;
    key = state.view.key;
    latency = state.latency;
  }
  if (error) {
    // The player keeps the last good advice and sees why it was not renewed.
    inbox = previous && previous->status == "ok" ? *previous : contract::Inbox{};
    inbox->status = "error";
    inbox->error = message;
  } else {
    latency = NextLatency(latency, seconds);
  }
  if (!inbox) inbox = contract::Inbox{};  // a provider always answers with one; be safe
  inbox->character = key;
  inbox->basedOnSeq = snapshot->requestSeq;
  inbox->generatedAt = NowSeconds();
  inbox->latency = latency;
  contract::Sanitize(*inbox, known);
  const std::string headline = inbox->headline;

  std::string flavor_dir;
  {
    std::scoped_lock lock(mu_);
    state.view.thinking = false;
    if (error) {
      if (inner_detail) LogLocked(fmt::format("AI error for {}: {}", key, *inner_detail));
      LogLocked(fmt::format("No advice for {}: {}", key, message));
    }
    state.latency = latency;
    state.view.inbox = std::make_shared<const contract::Inbox>(std::move(*inbox));
    state.answeredSeq = std::max(state.answeredSeq, snapshot->requestSeq);
    state.lastHash = hash;
    flavor_dir = state.flavorDir;
  }
  building.unlock();

  Status written = writeInbox(flavor_dir);
  {
    std::scoped_lock lock(mu_);
    if (!written) {
      state.view.problem = "Couldn't write advice for the addon: " + written.error().Text();
      LogLocked(state.view.problem);
    } else if (!error) {
      LogLocked(fmt::format("Advice ready for {} in {}s: {}", key, seconds, headline));
    }
  }
  SaveState();
  signalChange();
}

Status Engine::writeInbox(const std::string& flavorDir) {
  // Inboxes are shared records: the lock is held only to collect them.
  std::map<std::string, std::shared_ptr<const contract::Inbox>> inboxes;
  LatestWrite* file = nullptr;
  uint64_t stamp = 0;
  {
    std::scoped_lock lock(mu_);
    for (const auto& [key, state] : characters_) {
      if (state->flavorDir == flavorDir && state->view.inbox) inboxes[key] = state->view.inbox;
    }
    auto& slot = inboxFiles_[flavorDir];
    if (!slot) slot = std::make_unique<LatestWrite>();
    file = slot.get();
    stamp = file->Stamp();
  }
  return file->Write(stamp, [&]() -> Status {
    std::map<std::string, contract::Inbox> game;
    for (const auto& [key, inbox] : inboxes) game[key] = forGame(*inbox);
    const wow::Flavor flavor{wow::BaseName(flavorDir), flavorDir, ""};
    // An install swapping the addon folder finishes first: the file then
    // goes to the new folder, not to the old one about to be removed.
    const wow::AddonFolderLock hold(flavorDir);
    std::error_code ec;
    if (!std::filesystem::is_directory(FsPath(flavor.LoadedDir()), ec)) {
      return Error("Wayloom is not installed in this game folder");
    }
    const std::string header = fmt::format(
        "Written by Wayloom Companion {} on {}.\nAdvice for the Wayloom addon. It holds data "
        "only and is replaced on every update.",
        options_.version, FormatDateMinute(std::chrono::system_clock::now()));
    auto text = contract::InboxFile(game, header);
    if (!text) return text.error();
    const std::string path = flavor.InboxPath();
    const std::string folder = wow::DirName(path);
    std::filesystem::create_directory(FsPath(folder), ec);
    if (ec) return PathError("mkdir", folder, ec.value());
    return WriteFileAtomic(path, *text);
  });
}

Status Engine::Refresh(const Context& ctx, const std::string& key) {
  State* state = nullptr;
  Copy copy;
  {
    std::scoped_lock lock(mu_);
    state = FindLocked(key);
    if (!state || !state->view.snapshot) return Error(std::string(kNoGameData));
    if (state->advising) return Ok();
    state->advising = true;
    copy = CopyLocked(*state);
  }
  startAdvise(ctx, *state, "manual", Current(copy));
  FlushLog();
  return Ok();
}

Status Engine::Pin(const std::string& key, const std::string& question,
                   const std::string& answer) {
  State* state = nullptr;
  {
    std::scoped_lock lock(mu_);
    state = FindLocked(key);
    if (!state || !state->view.snapshot) return Error("unknown character");
  }
  std::unique_lock building(state->nextInbox);
  std::shared_ptr<const contract::Inbox> previous;
  std::shared_ptr<const contract::Snapshot> saved;
  json::Int answered = 0;
  std::string flavor_dir;
  {
    std::scoped_lock lock(mu_);
    previous = state->view.inbox;
    saved = state->view.snapshot;
    answered = state->answeredSeq;
    flavor_dir = state->flavorDir;
  }
  contract::Inbox inbox;
  if (previous) {
    inbox = *previous;
  } else {
    inbox.status = "ok";
    inbox.source = "Chat";
  }
  inbox.answer = contract::Answer{question, answer};
  inbox.character = key;
  inbox.basedOnSeq = std::max(inbox.basedOnSeq, answered);
  inbox.generatedAt = NowSeconds();
  contract::Sanitize(inbox, contract::KnownQuestIDs(*saved));
  {
    std::scoped_lock lock(mu_);
    state->view.inbox = std::make_shared<const contract::Inbox>(std::move(inbox));
  }
  building.unlock();
  if (auto written = writeInbox(flavor_dir); !written) return written;
  SaveState();
  signalChange();
  FlushLog();
  return Ok();
}

}  // namespace kv::engine
