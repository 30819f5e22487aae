// The advice cycle: when a character gets new AI advice, the request on a
// task of its own, and the inbox file the addon reads. Everything here runs
// with the engine's lock held, except the provider call itself.
#include <cmath>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "contract/inbox_file.h"
#include "engine/character_state.h"
#include "engine/engine.h"
#include "engine/for_game.h"
#include "engine/state_file.h"
#include "engine/state_hash.h"
#include "wow/file_path.h"

namespace kv::engine {
namespace {

constexpr std::string_view kNoGameData =
    "no game data for this character yet: log in and type /kv sync";

}  // namespace

int NextLatency(int estimate, int64_t seconds) {
  if (seconds <= 0) return estimate;
  return static_cast<int>((seconds + estimate + 1) / 2);
}

std::string Engine::shouldAdvise(State& state) {
  if (state.view.thinking || !state.view.snapshot) return "";
  const contract::Snapshot& saved = *state.view.snapshot;
  if (state.answeredSeq < saved.requestSeq &&
      NowSeconds() - saved.savedAt < kRequestMaxAgeSeconds) {
    return "request";
  }
  // A request too old to answer is passed over.
  state.answeredSeq = std::max(state.answeredSeq, saved.requestSeq);
  if (saved.reason == "auto" && options_.autoAdvice && options_.autoAdvice()) {
    const bool waited = options_.now() - state.lastAuto > std::chrono::seconds(kAutoIntervalSeconds);
    if (waited && StateHash(*CurrentLocked(state)) != state.lastHash) return "auto";
  }
  return "";
}

void Engine::startAdvise(const Context& ctx, State& state, const std::string& reason) {
  auto provider = options_.provider ? options_.provider() : Error("no AI provider");
  auto snapshot = CurrentLocked(state);
  if (!provider) {
    finish(state, snapshot, std::nullopt, Error::User(provider.error().Text()), 0);
    return;
  }
  state.view.thinking = true;
  if (reason == "auto") state.lastAuto = options_.now();
  signalChange();
  std::shared_ptr<advisor::Provider> chosen = *provider;
  Log(fmt::format("Asking {} for {} (level {}, {})", chosen->Name(), state.view.key,
                  snapshot->character.level, reason));

  State* asked = &state;
  advice_.Go([this, ctx, asked, chosen, snapshot] {
    const auto start = std::chrono::steady_clock::now();
    const Context limited = ctx.WithTimeout(options_.adviceTimeout);
    auto advice = chosen->Advise(limited, *snapshot);
    std::optional<contract::Inbox> inbox;
    std::optional<Error> error;
    if (advice) {
      inbox = std::move(*advice);
      inbox->source = chosen->Name();
    } else {
      error = advice.error();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    {
      std::scoped_lock lock(mu_);
      finish(*asked, snapshot, std::move(inbox), std::move(error), std::llround(took.count()));
      // A request that came in meanwhile is served now.
      const std::string next = shouldAdvise(*asked);
      if (!next.empty() && !ctx.Done()) startAdvise(ctx, *asked, next);
    }
    limited.Cancel();
  });
}

void Engine::finish(State& state, const std::shared_ptr<const contract::Snapshot>& snapshot,
                    std::optional<contract::Inbox> inbox, std::optional<Error> error,
                    int64_t seconds) {
  state.view.thinking = false;
  const std::string& key = state.view.key;
  if (error) {
    std::string message = error->Text();
    if (const Error* user = error->FindUser()) {
      message = user->Text();
      if (const Error* inner = user->Cause()) {
        Log(fmt::format("AI error for {}: {}", key, inner->Detail()));
      }
    }
    Log(fmt::format("No advice for {}: {}", key, message));
    // The player keeps the last good advice and sees why it was not renewed.
    if (state.view.inbox && state.view.inbox->status == "ok") {
      inbox = *state.view.inbox;
    } else {
      inbox = contract::Inbox{};
    }
    inbox->status = "error";
    inbox->error = message;
  } else {
    state.latency = NextLatency(state.latency, seconds);
  }
  if (!inbox) inbox = contract::Inbox{};  // a provider always answers with one; be safe
  inbox->character = key;
  inbox->basedOnSeq = snapshot->requestSeq;
  inbox->generatedAt = NowSeconds();
  inbox->latency = state.latency;
  contract::Sanitize(*inbox, contract::KnownQuestIDs(*snapshot));
  const std::string headline = inbox->headline;
  state.view.inbox = std::make_shared<const contract::Inbox>(std::move(*inbox));
  state.answeredSeq = std::max(state.answeredSeq, snapshot->requestSeq);
  state.lastHash = StateHash(*snapshot);

  if (auto written = writeInbox(state.flavorDir); !written) {
    state.view.problem = "Couldn't write advice for the addon: " + written.error().Text();
    Log(state.view.problem);
  } else if (!error) {
    Log(fmt::format("Advice ready for {} in {}s: {}", key, seconds, headline));
  }
  SaveStateLocked();
  signalChange();
}

Status Engine::writeInbox(const std::string& flavorDir) {
  std::map<std::string, contract::Inbox> inboxes;
  for (const auto& [key, state] : characters_) {
    if (state->flavorDir == flavorDir && state->view.inbox) {
      inboxes[key] = forGame(*state->view.inbox);
    }
  }
  const wow::Flavor flavor{wow::BaseName(flavorDir), flavorDir, ""};
  std::error_code ec;
  if (!std::filesystem::is_directory(flavor.LoadedDir(), ec)) {
    return Error("Wayloom is not installed in this game folder");
  }
  const std::string header = fmt::format(
      "Written by Wayloom Companion {} on {}.\nAdvice for the Wayloom addon. It holds data only "
      "and is replaced on every update.",
      options_.version, FormatDateMinute(std::chrono::system_clock::now()));
  auto text = contract::InboxFile(inboxes, header);
  if (!text) return text.error();
  const std::filesystem::path path = flavor.InboxPath();
  std::filesystem::create_directory(path.parent_path(), ec);
  if (ec) return PathError("mkdir", path.parent_path().string(), ec.value());
  return WriteFileAtomic(path.string(), *text);
}

Status Engine::Refresh(const Context& ctx, const std::string& key) {
  std::scoped_lock lock(mu_);
  State* state = FindLocked(key);
  if (!state || !state->view.snapshot) return Error(std::string(kNoGameData));
  if (state->view.thinking) return Ok();
  startAdvise(ctx, *state, "manual");
  return Ok();
}

Status Engine::Pin(const std::string& key, const std::string& question,
                   const std::string& answer) {
  std::scoped_lock lock(mu_);
  State* state = FindLocked(key);
  if (!state || !state->view.snapshot) return Error("unknown character");
  contract::Inbox inbox;
  if (state->view.inbox) {
    inbox = *state->view.inbox;
  } else {
    inbox.status = "ok";
    inbox.source = "Chat";
  }
  inbox.answer = contract::Answer{question, answer};
  inbox.character = key;
  inbox.basedOnSeq = std::max(inbox.basedOnSeq, state->answeredSeq);
  inbox.generatedAt = NowSeconds();
  contract::Sanitize(inbox, contract::KnownQuestIDs(*state->view.snapshot));
  state->view.inbox = std::make_shared<const contract::Inbox>(std::move(inbox));
  if (auto written = writeInbox(state->flavorDir); !written) return written;
  SaveStateLocked();
  signalChange();
  return Ok();
}

}  // namespace kv::engine
