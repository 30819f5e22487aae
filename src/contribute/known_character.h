// KnownCharacter: what the usage report and problem reports need of one
// character the companion watches. Plain value; the snapshot and inbox are
// shared and never edited.
#pragma once

#include <memory>
#include <string>

#include "contract/inbox.h"
#include "contract/snapshot.h"
#include "wow/install.h"

namespace kv::contribute {

struct KnownCharacter {
  std::string key;  // "Name-Realm"
  std::string flavor;
  wow::CharacterFile file;
  std::shared_ptr<const contract::Snapshot> snapshot;  // may be null
  std::shared_ptr<const contract::Inbox> inbox;        // may be null
};

}  // namespace kv::contribute
