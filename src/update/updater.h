// Updater: finds a newer signed release on the release host, and downloads,
// checks and installs its program file in place of the running one.
// Holds no state but the running-install flag; safe from any thread, and a
// second Apply while one runs fails at once.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "base/context.h"
#include "base/http_client.h"
#include "base/result.h"
#include "update/build_settings.h"
#include "update/manifest.h"

namespace kv::update {

// Whether plain http:// may reach a loopback address (the tests' fake
// release host); every other address must be https://.
enum class LoopbackHttp { kRefuse, kAllow };

struct UpdaterOptions {
  BuildSettings settings = BuiltIn();
  std::string current_version;
  LoopbackHttp loopback_http = LoopbackHttp::kRefuse;
  std::chrono::milliseconds timeout{300000};
};

// Limits of what the release host may send.
inline constexpr size_t kManifestLimit = 64 * 1024;
inline constexpr size_t kSignatureLimit = 1024;
inline constexpr int64_t kMaxProgramSize = 200LL * 1024 * 1024;

class Updater {
 public:
  explicit Updater(UpdaterOptions options);

  // Updates need a release host, a key and a release version of our own.
  bool Enabled() const;

  // The verified manifest when it offers a newer version for this
  // platform; nothing when updates are off or there is no such offer.
  Result<std::optional<Manifest>> Check(const Context& ctx) const;

  // Downloads this platform's asset of `manifest` beside `program_path`,
  // checks its size, its checksum, that it is a program for this computer
  // and that it starts as the manifest's version, and puts it in place (the old version stays as P + ".old").
  Status Apply(const Context& ctx, const Manifest& manifest, const std::string& program_path);

 private:
  Status CheckAddress(const std::string& url) const;
  Result<std::string> Get(const Context& ctx, const std::string& url, size_t limit) const;
  Status Download(const Context& ctx, const std::string& version, const Asset& asset,
                  const std::string& program_path) const;

  // Constant after construction.
  const UpdaterOptions options_;
  http::Client client_;
  // Set while an Apply runs.
  std::atomic<bool> applying_{false};
};

}  // namespace kv::update
