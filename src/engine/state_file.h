// state.json: the little the engine remembers about each character across
// restarts (which requests were answered, the last advice, the save
// history). The snapshot itself is read again from the game's file. Plain
// values and pure functions, safe from any thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "contract/inbox.h"
#include "session/history.h"

namespace kv::engine {

struct SavedCharacter {
  std::string flavorDir;
  json::Int answeredSeq = 0;
  std::string lastHash;
  json::Int latency = 0;
  std::shared_ptr<const contract::Inbox> inbox;
  std::vector<session::Point> history;
};
KV_JSON_FIELDS(SavedCharacter,
    json::Field("flavorDir", &SavedCharacter::flavorDir),
    json::Field("answeredSeq", &SavedCharacter::answeredSeq),
    json::Field("lastHash", &SavedCharacter::lastHash),
    json::Field("latency", &SavedCharacter::latency),
    json::Field("inbox", &SavedCharacter::inbox, json::kOmitEmpty),
    json::Field("history", &SavedCharacter::history, json::kOmitEmpty))

struct StateFile {
  std::map<std::string, SavedCharacter> characters;
};
KV_JSON_FIELDS(StateFile, json::Field("characters", &StateFile::characters))

// The stored state; empty when `path` is empty, unreadable or not valid
// JSON (a lost state only costs a repeated answer).
StateFile LoadStateFile(const std::string& path);
// Writes `state` with two-space indentation through an atomic write.
Status SaveStateFile(const std::string& path, const StateFile& state);

}  // namespace kv::engine
