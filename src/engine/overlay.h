// The current snapshot: the last save with the chat log's progress since
// then laid over it, so advice and the session see the character as it is
// now, not as it was at the last save. Pure function, safe from any thread.
#pragma once

#include <memory>
#include <optional>

#include "chatlog/live.h"
#include "contract/snapshot.h"

namespace kv::engine {

// `snapshot` itself when there is no live progress or it builds on another
// save; otherwise a copy with `sinceSave` filled, the level, experience and
// rested experience taken from the log, and the location replaced by the
// live zone when that differs. Money stays as saved.
std::shared_ptr<const contract::Snapshot> WithLive(
    std::shared_ptr<const contract::Snapshot> snapshot, const std::optional<chatlog::Live>& live);

}  // namespace kv::engine
