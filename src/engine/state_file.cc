/*
 * Reads and writes the per-character engine state as JSON; every load failure gives an empty
 * StateFile rather than an error, and save failures come back as the Status.
 */
#include "engine/state_file.h"

#include "base/atomic_file.h"

namespace kv::engine {

StateFile LoadStateFile(const std::string& path) {
  if (path.empty()) return {};
  auto bytes = ReadWholeFile(path);
  if (!bytes) return {};
  StateFile state;
  if (!json::Decode(*bytes, state)) return {};
  return state;
}

Status SaveStateFile(const std::string& path, const StateFile& state) {
  return WriteFileAtomic(path, json::Encode(state, json::Style::kIndented));
}

}  // namespace kv::engine
