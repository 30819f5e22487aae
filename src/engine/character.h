// Character: what the dashboard shows of one character the engine watches:
// the last snapshot read from its saved-variables file, the advice last
// written for it, its progress from the chat log, and any problem with its
// data. Plain value; snapshot and inbox are shared and never edited.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/json_record.h"
#include "base/time_text.h"
#include "chatlog/live.h"
#include "contract/inbox.h"
#include "contract/snapshot.h"
#include "wow/install.h"

namespace kv::engine {

struct Character {
  std::string key;  // "Name-Realm"
  wow::CharacterFile file;
  std::string flavor;  // the flavour folder's name
  // As read, without the chat log's progress laid over it.
  std::shared_ptr<const contract::Snapshot> snapshot;
  std::shared_ptr<const contract::Inbox> inbox;
  bool thinking = false;  // an advice request is running
  std::optional<chatlog::Live> live;
  int64_t chatLogAt = 0;  // the chat log's modification time, Unix seconds
  std::string problem;    // a sentence for the player
  Timestamp updatedAt;    // when the last snapshot was accepted
};
KV_JSON_FIELDS(Character,
    json::Field("key", &Character::key),
    json::Field("file", &Character::file),
    json::Field("flavor", &Character::flavor),
    json::Field("snapshot", &Character::snapshot, json::kOmitEmpty),
    json::Field("inbox", &Character::inbox, json::kOmitEmpty),
    json::Field("thinking", &Character::thinking),
    json::Field("live", &Character::live, json::kOmitEmpty),
    json::Field("chatLogAt", &Character::chatLogAt, json::kOmitEmpty),
    json::Field("problem", &Character::problem, json::kOmitEmpty),
    json::Field("updatedAt", &Character::updatedAt))

}  // namespace kv::engine
