// The addon's account-wide files (WTF/Account/*/SavedVariables/Wayloom.lua
// of each flavour), read for the world data they collect. Reads the game's
// folders only; safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "contribute/world_data.h"
#include "wow/install.h"

namespace kv::contribute {

// Files larger than this are skipped unread.
inline constexpr uintmax_t kMaxAccountFileBytes = uintmax_t{64} << 20;

struct CollectedWorld {
  std::shared_ptr<const WorldData> world;
  std::string client;  // the flavour of the last file that had a KorvelDB
};

// Reads every account file of the flavours, in order, and merges their
// KorvelDB tables. Files that cannot be read or parsed, or are too large,
// are skipped. `names` are the player's character names, realms and
// account names; the account folders found are added to them.
CollectedWorld CollectWorldData(const std::vector<wow::Flavor>& flavors, std::vector<std::string> names);

}  // namespace kv::contribute
