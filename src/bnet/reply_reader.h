// ReplyReader: typed look-ups along key paths of an API reply, in the way a
// typed decoder reads it: an absent key or a null gives the empty value, a
// value of the wrong kind records an error (the first one is kept) and gives
// the empty value. Internal to the module; one per conversion, one thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_parse.h"
#include "base/result.h"

namespace kv::bnet {

class ReplyReader {
 public:
  using Path = std::initializer_list<std::string_view>;

  explicit ReplyReader(std::string what) : what_(std::move(what)) {}

  // The value at `path` below `from`, or nullptr when a step is absent or
  // null; a step that is not an object is an error.
  const json::Json* At(const json::Json& from, Path path);
  std::string Text(const json::Json& from, Path path);
  int64_t Int(const json::Json& from, Path path);
  double Number(const json::Json& from, Path path);
  bool Bool(const json::Json& from, Path path);
  // The list at `path`, or nullptr when absent or null.
  const json::Json* List(const json::Json& from, Path path);
  bool Has(const json::Json& from, Path path) { return At(from, path) != nullptr; }

  // Ok, or the first kind error, as "Battle.net API reply (what): ...".
  Status status() const;

 private:
  void Fail(Path path, std::string_view want, const json::Json& got);

  const std::string what_;
  std::optional<std::string> error_;
};

}  // namespace kv::bnet
