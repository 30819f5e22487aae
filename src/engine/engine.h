// Engine: the companion's model of the player's characters. Once a second it
// looks at every character's saved-variables file, reads a new snapshot when
// the game wrote one, keeps each character's save history, follows the chat
// log for progress since the last save, and decides when to ask the AI for
// advice and writes it back for the addon. One per process; every method is
// safe from any thread. The engine's lock is held only to copy and store
// records: files, parsing, hashing, encoding, the options (which may take
// the application core's lock) and the activity log all run outside it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "advisor/provider.h"
#include "base/context.h"
#include "base/json_record.h"
#include "base/result.h"
#include "base/signal.h"
#include "base/latest_write.h"
#include "base/worker_pool.h"
#include "base/time_text.h"
#include "chatlog/tail.h"
#include "engine/character.h"
#include "platform/file_status.h"
#include "report/report.h"
#include "session/history.h"
#include "session/summary.h"
#include "wow/character_listing.h"
#include "wow/install.h"

namespace kv::engine {

// How often Run scans.
inline constexpr std::chrono::seconds kScanInterval{1};
// A changed file is read only once its modification time is this old.
inline constexpr std::chrono::milliseconds kSettleTime{300};
// The advice latency estimate of a new character, in seconds.
inline constexpr int kNewLatency = 12;
// A request is answered only when its save is younger than this.
inline constexpr int64_t kRequestMaxAgeSeconds = 900;
// Automatic advice is asked at most once in this many seconds.
inline constexpr int64_t kAutoIntervalSeconds = 300;
// A flavour's character files are listed again at least this often, even
// when no watched folder changed.
inline constexpr std::chrono::seconds kRelistInterval{10};
// One advice request may take this long.
inline constexpr std::chrono::seconds kAdviceTimeout{120};
// Advice requests running at once, across all characters; more wait their
// turn.
inline constexpr size_t kAdviceWorkers = 3;

// The latency estimate after an answer that took `seconds`: the mean of the
// two, rounded up; an instant (or cached) answer leaves it as it was.
json::Int NextLatency(json::Int estimate, int64_t seconds);

using ProviderSource = std::function<Result<std::shared_ptr<advisor::Provider>>()>;

struct Options {
  // The current installation (cached detection).
  std::function<wow::Inspection()> install;
  // The AI provider for the current settings, or why there is none (a text
  // for the player).
  ProviderSource provider;
  // The autoAdvice setting, read each time it matters.
  std::function<bool()> autoAdvice;
  // state.json; empty keeps nothing across restarts.
  std::string statePath;
  std::string version;
  // One finished activity-log line; empty prints to standard error.
  std::function<void(std::string)> logf;
  // The clock (tests move it).
  std::function<SystemTime()> now = [] { return std::chrono::system_clock::now(); };
  // Day boundaries for the chat log and the weekly report.
  Zone zone = Zone::kLocal;
  std::chrono::milliseconds adviceTimeout = kAdviceTimeout;
  size_t adviceWorkers = kAdviceWorkers;
};

class Engine {
 public:
  // Builds the engine and loads state.json.
  explicit Engine(Options options);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // Scans at once and then every second until `ctx` ends; returns when every
  // advice request has finished too.
  void Run(const Context& ctx);
  // One pass over every character file and chat log.
  void Scan(const Context& ctx);

  // Every character with a snapshot or advice, newest save first.
  std::vector<Character> Characters();
  // The character's save history; empty when unknown.
  std::vector<session::Point> History(const std::string& key);
  // The last snapshot with the chat log's progress laid over it; null when
  // the character is unknown or has no snapshot yet.
  std::shared_ptr<const contract::Snapshot> CurrentSnapshot(const std::string& key);
  // The current snapshot and the play session it ends.
  std::pair<std::shared_ptr<const contract::Snapshot>, session::Summary> Session(
      const std::string& key);
  // The weekly report card; false when the character has no snapshot.
  std::pair<report::Report, bool> Weekly(const std::string& key);

  // Notified whenever anything the dashboard shows changed; pending
  // notifications fold into one.
  Signal& Changed() { return changed_; }
  // Waits until no advice request is running or waiting for a worker.
  void Wait();

  // Advice on demand for the dashboard. `ctx` must outlive the HTTP request.
  Status Refresh(const Context& ctx, const std::string& key);
  // Sends a chat answer to the game with the character's inbox.
  Status Pin(const std::string& key, const std::string& question, const std::string& answer);

 private:
  struct State;  // one character, guarded by mu_
  // Copies of a character's records, taken under mu_ to work on outside it.
  struct Copy;

  void CheckFile(const Context& ctx, const wow::Flavor& flavor, const wow::CharacterFile& file,
                 std::optional<platform::FileStatus> status);
  void FollowChatLog(const wow::Flavor& flavor);
  const wow::CharacterListing& Listing(const wow::Flavor& flavor);

  // The advice cycle. A character's `advising` claim keeps it to one
  // request at a time. Only shouldAdviseLocked is called with mu_ held.
  // "request", "auto" (if the setting is on and the state hash is new) or "".
  std::string shouldAdviseLocked(State& state);
  // Starts advice when it is due, claiming the character first.
  void adviseIfDue(const Context& ctx, State& state);
  // Asks the provider for the claimed character, on a worker.
  void startAdvise(const Context& ctx, State& state, const std::string& reason,
                   std::shared_ptr<const contract::Snapshot> current);
  // The request itself; one that waited past the end of the run is dropped.
  void runAdvice(const Context& ctx, State& state, std::shared_ptr<advisor::Provider> provider,
                 std::shared_ptr<const contract::Snapshot> current);
  // Stores the answer (or the failure) as the character's inbox and writes
  // the inbox file and state.json; the claim stays with the caller.
  void finish(State& state, const std::shared_ptr<const contract::Snapshot>& snapshot,
              std::optional<contract::Inbox> inbox, std::optional<Error> error, int64_t seconds);
  // Writes the flavour's inbox file from the inboxes stored now.
  Status writeInbox(const std::string& flavorDir);

  State* FindLocked(const std::string& key);
  Copy CopyLocked(const State& state) const;
  // The current snapshot of a copy (the overlay may copy a large snapshot).
  static std::shared_ptr<const contract::Snapshot> Current(const Copy& copy);
  // Writes state.json from the characters as they are now.
  void SaveState();
  void LoadState();
  void signalChange() { changed_.notify(); }
  // Activity-log lines are queued under mu_ and handed to logf after it is
  // released (FlushLog), so a stalled log never stalls the engine.
  void LogLocked(std::string text);
  void Log(std::string text);
  void FlushLog();
  int64_t NowSeconds() const;

  // Constant after construction.
  const Options options_;

  Signal changed_;

  std::mutex scanMu_;  // one scan at a time; guards the scan-only members below
  // Each flavour's character files by folder, and when they were listed.
  std::map<std::string, std::pair<wow::CharacterListing, SystemTime>> listings_;

  std::mutex mu_;  // guards the members below and every State
  std::map<std::string, std::unique_ptr<State>> characters_;
  std::unordered_map<std::string, std::string> byPath_;  // saved-variables file -> key
  // Each saved-variables file as it was when last read, whether the read
  // succeeded or not.
  std::unordered_map<std::string, platform::FileStatus> seenFiles_;
  std::map<std::string, std::unique_ptr<chatlog::Tail>> tails_;  // by flavour folder
  // A new history point waits to be saved at the end of the scan.
  bool stateDirty_ = false;
  std::vector<std::string> pendingLog_;  // lines not yet handed to logf
  // Each flavour's inbox file, by flavour folder.
  std::map<std::string, std::unique_ptr<LatestWrite>> inboxFiles_;

  std::mutex logMu_;  // held by the one thread handing lines to logf, in order
  LatestWrite stateFile_;

  // Advice requests; last, so that they end before the rest goes.
  WorkerPool advice_;
};

}  // namespace kv::engine
