// Endpoints that point every Battle.net host at the fakes on 127.0.0.1.
#pragma once

#include <string>

#include "bnet/endpoints.h"

namespace kv::bnet {

inline Endpoints TestEndpoints(const std::string& oauth, const std::string& api, int image_port) {
  Endpoints e;
  e.oauth_host = oauth;
  e.api_host = api;
  e.flavor = "classic1x";
  e.slug_form = SlugForm::kRealmName;
  e.image_domains = {"127.0.0.1"};
  e.image_scheme = "http";
  e.image_port = image_port;
  return e;
}

}  // namespace kv::bnet
