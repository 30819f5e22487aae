/*
 * Checks a picture address with libcurl's URL parser and returns the parser's own rendering of
 * what it checked. The address is parsed once, after an optional base for relative redirects. Then
 * scheme, user information, login options, explicit port and host are tested against the Endpoints
 * rule, and the first part that fails refuses the address.
 */
#include "bnet/image_url.h"

#include <memory>

#include <curl/curl.h>

#include "bnet/slug.h"

namespace kv::bnet {

namespace {

// Frees the parse handle through curl_url_cleanup when the UrlHandle leaves scope, on every return
// path.
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// One part of the parsed address, or nullopt when it is absent.
std::optional<std::string> Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  // Any failure to read the part counts as absent; callers treat a present user, password or
  // options part as grounds to refuse.
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

// Matches the domain itself or a sub-domain. With "example.com", "img.example.com" passes because
// the character before the suffix is '.', while "badexample.com" fails.
bool AllowedHost(const std::string& host, const Endpoints& endpoints) {
  for (const std::string& domain : endpoints.image_domains) {
    if (host == domain) return true;
    if (host.size() > domain.size() + 1 && host.ends_with(domain) &&
        host[host.size() - domain.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<std::string> CheckedImageURL(std::string_view address, const Endpoints& endpoints,
                                           std::string_view base) {
  // Refused first because c_str() below would cut the text at the NUL, and the check would then
  // pass a shorter address than the one given.
  if (address.find('\0') != std::string_view::npos) return std::nullopt;
  UrlHandle url(curl_url());
  if (!url) return std::nullopt;
  // The base is set before the address so that a relative address resolves against it.
  if (!base.empty() &&
      curl_url_set(url.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  if (curl_url_set(url.get(), CURLUPART_URL, std::string(address).c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto scheme = Part(url.get(), CURLUPART_SCHEME);
  if (!scheme || *scheme != endpoints.image_scheme) return std::nullopt;
  if (Part(url.get(), CURLUPART_USER) || Part(url.get(), CURLUPART_PASSWORD) ||
      Part(url.get(), CURLUPART_OPTIONS)) {
    return std::nullopt;
  }
  // A port part exists only when the address names one; it must then equal image_port, and with
  // image_port 0 any explicit port is refused.
  if (const auto port = Part(url.get(), CURLUPART_PORT)) {
    if (endpoints.image_port == 0 || *port != std::to_string(endpoints.image_port)) {
      return std::nullopt;
    }
  }
  const auto host = Part(url.get(), CURLUPART_HOST);
  // The host is lower-cased before the comparison.
  if (!host || !AllowedHost(Lower(*host), endpoints)) return std::nullopt;
  return Part(url.get(), CURLUPART_URL);
}

bool AllowedImageURL(std::string_view address, const Endpoints& endpoints) {
  return CheckedImageURL(address, endpoints).has_value();
}

}  // namespace kv::bnet
