/*
 * Supplies this build's update settings from build-time macros and forms the manifest and
 * signature addresses for a release host.
 */
#include "update/build_settings.h"

namespace kv::update {

BuildSettings BuiltIn() { return {KV_RELEASE_HOST, KV_UPDATE_KEY, KV_UPDATE_PLATFORM}; }

std::string ManifestUrl(const std::string& release_host) {
  std::string base = release_host;
  while (base.ends_with('/')) base.pop_back();
  return base + "/releases/latest.json";
}

std::string SignatureUrl(const std::string& release_host) { return ManifestUrl(release_host) + ".sig"; }

}  // namespace kv::update
