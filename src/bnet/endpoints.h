// Where the Battle.net calls go: the OAuth host, the regional API hosts, the
// game flavour in the namespaces, the form of character slugs in profile
// paths, the image domains, and the maker's broker. The built-in values are
// build settings (src/bnet/CMakeLists.txt); tests build their own Endpoints
// pointing every host at 127.0.0.1. A plain value; safe to copy anywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::bnet {

// How a character slug becomes the part of a profile path after
// "/profile/wow/character/".
enum class SlugForm {
  // The slug is one path segment: "name" or "name-surname".
  kSegment,
  // The slug "name-realm" names realm slug and character name, the path is
  // "realm/name" (the name has no hyphen, so the first one splits them).
  kRealmName,
};

struct Endpoints {
  // The global OAuth host, without a trailing "/": "https://oauth.battle.net".
  std::string oauth_host;
  // The regional API host; "{region}" stands for the region code:
  // "https://{region}.api.blizzard.com".
  std::string api_host;
  // The flavour word of the namespaces: "profile-" + flavor + "-" + region.
  std::string flavor;
  SlugForm slug_form = SlugForm::kRealmName;
  // Picture addresses must name one of these hosts or a sub-domain of one.
  std::vector<std::string> image_domains;
  // The scheme picture addresses must use.
  std::string image_scheme = "https";
  // The one explicit port a picture address may name; 0 allows none.
  int image_port = 0;

  std::string ApiHost(std::string_view region) const;
  std::string ProfileNamespace(std::string_view region) const;
  std::string StaticNamespace(std::string_view region) const;
};

// The build's own values.
Endpoints BuiltInEndpoints();

// The maker's Battle.net broker: KV_BNET_SERVER when set and non-empty, else
// the built-in service host, trailing "/" removed; empty means none.
std::string BrokerBase();

}  // namespace kv::bnet
