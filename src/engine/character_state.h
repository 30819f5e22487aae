// One character as the engine keeps it: the dashboard's view plus what the
// scan and the advice cycle remember about it. Owned by the engine, which
// guards every field with its lock; never removed while the program runs.
#pragma once

#include <string>
#include <vector>

#include "base/time_text.h"
#include "engine/character.h"
#include "engine/engine.h"
#include "session/history.h"

namespace kv::engine {

struct Engine::State {
  Character view;
  std::string flavorDir;
  // The highest requestSeq answered or passed over.
  int answeredSeq = 0;
  SystemTime lastAuto{};  // when automatic advice was last asked
  std::string lastHash;   // the state hash last advised on
  int latency = kNewLatency;  // seconds one advice takes, estimated
  std::vector<session::Point> history;
};

}  // namespace kv::engine
