// Character slugs, the text that names a Battle.net character in profile
// paths: made from a name and a surname (or realm), checked, and turned
// into the path the API expects. Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "bnet/endpoints.h"

namespace kv::bnet {

inline constexpr size_t kMaxSlugBytes = 64;

// Unicode letters, combining marks, apostrophes and hyphens only, at least
// one of them.
bool ValidNamePart(std::string_view text);

// Name, or name + "-" + surname, trimmed and lower-cased; empty when either
// part is not a valid name part. In the realm-name form the surname is a
// realm name and its blanks become hyphens and its apostrophes go
// ("Crusader Strike" → "crusader-strike").
std::string Slug(std::string_view name, std::string_view surname,
                 SlugForm form = BuiltInEndpoints().slug_form);

// Non-empty, at most 64 bytes, a valid name part, and lower case.
bool ValidSlug(std::string_view slug);

// The part of a profile path after "/profile/wow/character/" for a valid
// slug, percent-encoded; empty when the slug cannot be a path.
std::string SlugPath(std::string_view slug, SlugForm form);

// The slug named by the path after "/profile/wow/character/" in a
// character's address (an API href), or empty.
std::string SlugFromPath(std::string_view path_after_prefix, SlugForm form);

// UTF-8 text in lower case (Unicode simple case mapping).
std::string Lower(std::string_view text);

}  // namespace kv::bnet
