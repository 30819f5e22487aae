// The update settings this build carries: where releases are published,
// the key that signs them and the platform key of this build's downloads.
// Constant; safe from any thread.
#pragma once

#include <string>

namespace kv::update {

struct BuildSettings {
  std::string release_host;  // e.g. "https://host"; empty turns updates off
  std::string key;           // standard Base64; empty turns updates off
  std::string platform;      // e.g. "linux-amd64"
};

BuildSettings BuiltIn();

// The manifest's address on a release host, and its signature's.
std::string ManifestUrl(const std::string& release_host);
std::string SignatureUrl(const std::string& release_host);

}  // namespace kv::update
