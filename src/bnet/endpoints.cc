/*
 * Builds the Battle.net endpoints from values fixed at build time, and finds the broker address
 * from the environment or a build default. A missing required build value stops the build; a
 * missing service host defaults to empty, which means no broker.
 */
#include "bnet/endpoints.h"

#include <cstdlib>
#include <sstream>

#ifndef KV_BNET_OAUTH_HOST
#error "KV_BNET_OAUTH_HOST must name the Battle.net OAuth host"
#endif
#ifndef KV_BNET_API_HOST
#error "KV_BNET_API_HOST must name the regional API host pattern"
#endif
#ifndef KV_BNET_FLAVOR
#error "KV_BNET_FLAVOR must name the game flavour of the namespaces"
#endif
#ifndef KV_BNET_SLUG_FORM
#error "KV_BNET_SLUG_FORM must be \"segment\" or \"realm-name\""
#endif
#ifndef KV_BNET_IMAGE_DOMAINS
#error "KV_BNET_IMAGE_DOMAINS must list the image domains"
#endif
#ifndef KV_SERVICE_HOST
// With no build value and no KV_BNET_SERVER, BrokerBase returns an empty string and ChooseMode
// can't pick server mode.
#define KV_SERVICE_HOST ""
#endif

namespace kv::bnet {

namespace {

std::string WithoutTrailingSlashes(std::string text) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string Endpoints::ApiHost(std::string_view region) const {
  std::string host = api_host;
  const size_t at = host.find("{region}");
  if (at != std::string::npos) host.replace(at, 8, region);
  return WithoutTrailingSlashes(std::move(host));
}

std::string Endpoints::ProfileNamespace(std::string_view region) const {
  return "profile-" + flavor + "-" + std::string(region);
}

std::string Endpoints::StaticNamespace(std::string_view region) const {
  return "static-" + flavor + "-" + std::string(region);
}

Endpoints BuiltInEndpoints() {
  Endpoints e;
  e.oauth_host = WithoutTrailingSlashes(KV_BNET_OAUTH_HOST);
  e.api_host = KV_BNET_API_HOST;
  e.flavor = KV_BNET_FLAVOR;
  // Any build value other than exactly "segment" selects kRealmName.
  e.slug_form = std::string_view(KV_BNET_SLUG_FORM) == "segment" ? SlugForm::kSegment
                                                                 : SlugForm::kRealmName;
  std::istringstream domains(KV_BNET_IMAGE_DOMAINS);
  std::string domain;
  // The list is split on commas; empty pieces such as those from ",," are skipped, and spaces are
  // not trimmed.
  while (std::getline(domains, domain, ',')) {
    if (!domain.empty()) e.image_domains.push_back(domain);
  }
  return e;
}

std::string BrokerBase() {
  const char* value = std::getenv("KV_BNET_SERVER");
  // An environment value that is set but empty falls back to the build default.
  std::string address = value != nullptr && *value != '\0' ? value : KV_SERVICE_HOST;
  return WithoutTrailingSlashes(std::move(address));
}

}  // namespace kv::bnet
