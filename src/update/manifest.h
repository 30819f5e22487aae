// The signed release manifest: its records, the update key, and the check
// that a manifest's bytes carry a valid Ed25519 signature from that key.
// Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "base/json_record.h"
#include "base/result.h"

namespace kv::update {

// One download of a release.
struct Asset {
  std::string url;
  std::string sha256;  // 64 lower-case hex digits
  json::Int size = 0;  // bytes
};
KV_JSON_FIELDS(Asset,
    json::Field("url", &Asset::url),
    json::Field("sha256", &Asset::sha256),
    json::Field("size", &Asset::size))

// The release manifest.
struct Manifest {
  std::string version;
  std::string published;
  std::string notes;
  std::string addon;
  std::map<std::string, Asset> files;  // platform key -> asset
};
KV_JSON_FIELDS(Manifest,
    json::Field("version", &Manifest::version),
    json::Field("published", &Manifest::published, json::kOmitEmpty),
    json::Field("notes", &Manifest::notes, json::kOmitEmpty),
    json::Field("addon", &Manifest::addon, json::kOmitEmpty),
    json::Field("files", &Manifest::files))

using UpdateKey = std::array<uint8_t, 32>;

// The Ed25519 public key from its standard Base64 text; anything but 32
// bytes is "this build has a bad update key".
Result<UpdateKey> DecodeKey(std::string_view base64);

// The manifest in `manifest_bytes` when `signature` (standard Base64 of 64
// bytes, white space around it ignored) is `key`'s signature over exactly
// those bytes, and they hold a manifest with a release version.
Result<Manifest> Verify(std::string_view manifest_bytes, std::string_view signature,
                        const UpdateKey& key);

}  // namespace kv::update
