// The small stand-alone HTML page the two sign-in redirect targets answer
// with. Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace kv::bnet {

inline constexpr std::string_view kPageContentType = "text/html; charset=utf-8";
// The pages' own policy: nothing loads, only their inline style applies.
inline constexpr std::string_view kPageSecurityPolicy =
    "default-src 'none'; style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

// The page holding `message`, HTML-escaped.
std::string SignInPage(std::string_view message);

// `text` with & ' < > " as character entities.
std::string EscapeHTML(std::string_view text);

}  // namespace kv::bnet
