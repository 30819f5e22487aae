// One character as the engine keeps it: the dashboard's view plus what the
// scan and the advice cycle remember about it. Owned by the engine, which
// guards every field with its lock; never removed while the program runs.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/time_text.h"
#include "chatlog/live.h"
#include "contract/snapshot.h"
#include "engine/character.h"
#include "engine/engine.h"
#include "session/history.h"

namespace kv::engine {

// A save history, shared and never edited: a new point makes a new one.
using SharedHistory = std::shared_ptr<const std::vector<session::Point>>;

struct Engine::State {
  Character view;
  std::string flavorDir;
  // The highest requestSeq answered or passed over.
  json::Int answeredSeq = 0;
  SystemTime lastAuto{};  // when automatic advice was last asked
  std::string lastHash;   // the state hash last advised on
  json::Int latency = kNewLatency;  // seconds one advice takes, estimated
  SharedHistory history = std::make_shared<const std::vector<session::Point>>();
  // An advice request is being started, runs or is being finished; wider
  // than view.thinking, which covers only the provider call.
  bool advising = false;

  // Not guarded by the engine's lock: held by finish and Pin while they
  // build the character's next inbox from the one it has (taken before mu_).
  std::mutex nextInbox;
};

struct Engine::Copy {
  std::shared_ptr<const contract::Snapshot> snapshot;  // as saved
  std::optional<chatlog::Live> live;
  SharedHistory history;
};

}  // namespace kv::engine
