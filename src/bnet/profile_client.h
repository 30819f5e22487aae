// Client: a small read-only client of the Battle.net profile and game data
// APIs for one region, with a token source. Requests carry locale "en_US"
// and the flavour's namespace, have a 20-second time-out, follow no
// redirect and read at most 8 MiB. Status 401 reports kSignInExpired (and
// tells the token source which token was refused), 404 kNotFound. Safe from
// any thread; a client keeps the token source it was built with.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/context.h"
#include "base/json_parse.h"
#include "base/result.h"
#include "bnet/endpoints.h"
#include "bnet/records.h"
#include "contract/snapshot_parts.h"

namespace kv::bnet {

// Where a client gets its access tokens.
struct TokenSource {
  // The token for the next request.
  std::function<Result<std::string>(const Context&)> get;
  // The API answered 401 to a request made with `access`.
  std::function<void(const std::string& access)> refused;
};

inline constexpr size_t kMaxApiReply = 8 << 20;
inline constexpr int64_t kMaxItemId = 10000000;

class Client {
 public:
  Client(std::string region, TokenSource tokens, Endpoints endpoints = BuiltInEndpoints());

  const std::string& Region() const { return region_; }
  const Endpoints& endpoints() const { return endpoints_; }

  // The token the next request would use, or why there is none.
  Result<std::string> AccessToken(const Context& ctx) const;

  // The characters of the signed-in account (needs the user's token).
  Result<std::vector<AccountCharacter>> AccountCharacters(const Context& ctx) const;
  Result<Profile> Character(const Context& ctx, const std::string& slug) const;
  // The equipped items, in the reply's order.
  Result<std::vector<Item>> Equipment(const Context& ctx, const std::string& slug) const;
  Result<contract::Stats> Statistics(const Context& ctx, const std::string& slug) const;
  Result<Media> CharacterMedia(const Context& ctx, const std::string& slug) const;
  // The address of an item's icon (static namespace).
  Result<std::string> ItemIconURL(const Context& ctx, int64_t item_id) const;

 private:
  enum class Namespace { kProfile, kStatic };
  // GETs path and parses the reply, mapping statuses to errors.
  Result<json::Json> Get(const Context& ctx, const std::string& path, Namespace ns) const;
  Result<json::Json> GetCharacter(const Context& ctx, const std::string& slug,
                                  std::string_view tail) const;

  // Constant after construction.
  const std::string region_;
  const TokenSource tokens_;
  const Endpoints endpoints_;
};

// The conversions from the API's replies, kept apart for tests. Wrong kinds
// of values fail the conversion; a null list counts as empty.
Result<std::vector<AccountCharacter>> AccountCharactersFromReply(const json::Json& reply,
                                                                 SlugForm form);
Result<Profile> ProfileFromReply(const json::Json& reply);
Result<std::vector<Item>> ItemsFromReply(const json::Json& reply);
Result<contract::Stats> StatsFromReply(const json::Json& reply);
Media MediaFromReply(const json::Json& reply, const Endpoints& endpoints);

}  // namespace kv::bnet
