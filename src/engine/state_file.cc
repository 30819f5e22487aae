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

std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return ".";
  if (path == "/") return "/";
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace kv::engine
