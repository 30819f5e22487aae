/*
 * Implements the read-only API client: each public call builds a request path and hands it to Get,
 * which fetches a token and adds locale, namespace and a bearer header. Get then sends one capped
 * GET and turns the status into parsed JSON or an error, which the reply converters turn into
 * records. Character calls check the slug first and answer kNotFound without any request when it
 * gives no path. On 401 the token source's refused hook learns which token failed.
 */
#include "bnet/profile_client.h"

#include <fmt/format.h>

#include "base/http_client.h"
#include "bnet/errors.h"
#include "bnet/slug.h"
#include "bnet/token.h"

namespace kv::bnet {

namespace {

constexpr std::chrono::seconds kApiTimeout{20};
// The error for status 429, shared by every call.
const Sentinel kRateLimited{"Battle.net is rate limiting requests, try again in a minute"};

}  // namespace

Client::Client(std::string region, TokenSource tokens, Endpoints endpoints)
    : region_(std::move(region)), tokens_(std::move(tokens)), endpoints_(std::move(endpoints)) {}

Result<std::string> Client::AccessToken(const Context& ctx) const {
  // With no getter there is no token to send, so this reports kSignInExpired instead of calling an
  // empty std::function, which would throw.
  if (!tokens_.get) return kSignInExpired;
  return tokens_.get(ctx);
}

Result<json::Json> Client::Get(const Context& ctx, const std::string& path, Namespace ns) const {
  auto token = AccessToken(ctx);
  if (!token.ok()) return token.error();
  const std::string namespace_value = ns == Namespace::kProfile
                                          ? endpoints_.ProfileNamespace(region_)
                                          : endpoints_.StaticNamespace(region_);
  http::Request request;
  // The path is joined as given; the callers here pass only paths built from a checked slug or a
  // formatted id, and the query carries just locale and namespace.
  request.url = endpoints_.ApiHost(region_) + path + "?" +
                FormEncode({{"locale", "en_US"}, {"namespace", namespace_value}});
  request.headers = {{"Authorization", "Bearer " + *token}, {"Accept", "application/json"}};
  request.timeout = kApiTimeout;
  request.max_reply = kMaxApiReply;
  request.max_error_reply = kMaxOutsideText;
  // Over-size bodies are cut and flagged rather than failing the call, so an error body can still
  // be quoted below and a cut 200 is caught before parsing.
  request.over_cap = http::OverCap::kCut;
  auto response = http::Client().Do(ctx, request);
  if (!response.ok()) return response.error();
  switch (response->status) {
    case 200: {
      // A cut reply cannot be whole JSON; say so rather than quote the parser.
      if (response->cut) return http::kReplyTooLarge;
      auto parsed = json::Parse(response->body);
      if (!parsed.ok()) return Error::Wrap("Battle.net API " + path, parsed.error());
      return *std::move(parsed);
    }
    case 401:
      // The hook is optional; it receives the exact token the API refused.
      if (tokens_.refused) tokens_.refused(*token);
      return kSignInExpired;
    case 404:
      return kNotFound;
    case 429:
      return kRateLimited;
    // Any other status, including a 3xx since redirects are not followed, becomes an error naming
    // the path, the status and the body as OutsideText renders it.
    default:
      return Error(fmt::format("Battle.net API {}: {} {}", path, response->status,
                               OutsideText(response->body)));
  }
}

Result<json::Json> Client::GetCharacter(const Context& ctx, const std::string& slug,
                                        std::string_view tail) const {
  const std::string path = SlugPath(slug, endpoints_.slug_form);
  // An empty path means the slug was rejected; answering kNotFound here keeps such slugs from
  // reaching the API.
  if (path.empty()) return kNotFound;
  return Get(ctx, "/profile/wow/character/" + path + std::string(tail), Namespace::kProfile);
}

Result<std::vector<AccountCharacter>> Client::AccountCharacters(const Context& ctx) const {
  auto reply = Get(ctx, "/profile/user/wow", Namespace::kProfile);
  if (!reply.ok()) return reply.error();
  return AccountCharactersFromReply(*reply, endpoints_.slug_form);
}

Result<Profile> Client::Character(const Context& ctx, const std::string& slug) const {
  auto reply = GetCharacter(ctx, slug, "");
  if (!reply.ok()) return reply.error();
  return ProfileFromReply(*reply);
}

Result<std::vector<Item>> Client::Equipment(const Context& ctx, const std::string& slug) const {
  auto reply = GetCharacter(ctx, slug, "/equipment");
  if (!reply.ok()) return reply.error();
  return ItemsFromReply(*reply);
}

Result<contract::Stats> Client::Statistics(const Context& ctx, const std::string& slug) const {
  auto reply = GetCharacter(ctx, slug, "/statistics");
  if (!reply.ok()) return reply.error();
  return StatsFromReply(*reply);
}

Result<Media> Client::CharacterMedia(const Context& ctx, const std::string& slug) const {
  auto reply = GetCharacter(ctx, slug, "/character-media");
  if (!reply.ok()) return reply.error();
  return MediaFromReply(*reply, endpoints_);
}

Result<std::string> Client::ItemIconURL(const Context& ctx, int64_t item_id) const {
  // Ids of zero or below cannot name an item, so no request is made.
  if (item_id <= 0) return kNotFound;
  auto reply = Get(ctx, fmt::format("/data/wow/media/item/{}", item_id), Namespace::kStatic);
  if (!reply.ok()) return reply.error();
  // MediaFromReply keeps only allowed addresses, so a disallowed, missing or empty icon all end as
  // kNotFound.
  const Media media = MediaFromReply(*reply, endpoints_);
  const auto it = media.find("icon");
  if (it == media.end() || it->second.empty()) return kNotFound;
  return it->second;
}

}  // namespace kv::bnet
