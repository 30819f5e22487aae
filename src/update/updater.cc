/*
 * Finds and installs signed releases. Check fetches the manifest and its detached signature
 * through Get, verifies them with the build's key, and returns the manifest only when it is newer
 * and lists this platform. Apply checks the asset's fields, then Download streams the file through
 * HashingSink into a StagedFile beside the program, hashing it as it is written. Replace runs only
 * after the length, checksum, Finish and CheckProgram steps all pass. Every URL goes through
 * CheckAddress, downloads must share the release host's origin, and the atomic applying_ flag
 * stops two Applies from running at once.
 */
#include "update/updater.h"

#include <sodium.h>

#include <array>
#include <utility>

#include "base/go_text.h"
#include "update/program_file.h"
#include "update/version.h"

namespace kv::update {
namespace {

// Sent as the User-Agent header by both Get and Download.
constexpr std::string_view kUserAgent = "KorvelCompanion";

// The scheme and the host with its port ("https://host:8443"), or empty
// when `url` has no "scheme://".
std::string Origin(std::string_view url) {
  const size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  const size_t host_end = url.find_first_of("/?#", scheme_end + 3);
  return std::string(url.substr(0, host_end));
}

std::string_view HostOf(std::string_view origin) {
  std::string_view host = origin.substr(origin.find("://") + 3);
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  if (host.starts_with('[')) return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

bool IsLoopback(std::string_view host) {
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// Empty text passes this check, so Apply tests for exactly 64 characters first. Upper-case digits
// fail it.
bool IsLowerHex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Feeds the bytes of a download to a SHA-256 and a staged file at once.
class HashingSink {
 public:
  // The sink holds a reference, so the staged file must outlive it; Download keeps both in the
  // same scope.
  explicit HashingSink(StagedFile& file) : file_(file) { crypto_hash_sha256_init(&state_); }

  // The chunk is hashed and counted before it is written. Returning false stops the transfer, and
  // the write error is kept so Download can report it ahead of any HTTP error.
  bool Add(std::string_view chunk) {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(chunk.data()),
                              chunk.size());
    received_ += chunk.size();
    if (auto written = file_.Write(chunk); !written) {
      error_ = written.error();
      return false;
    }
    return true;
  }

  // Finalizing ends the hash state, so this is called once per download, after the last chunk. Its
  // 64 lower-case digits have the same form Apply requires of the manifest's sha256.
  std::string HexDigest() {
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state_, digest.data());
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    return hex.data();
  }

  size_t received() const { return received_; }
  const std::optional<Error>& error() const { return error_; }

 private:
  StagedFile& file_;
  crypto_hash_sha256_state state_{};
  size_t received_ = 0;
  std::optional<Error> error_;
};

}  // namespace

Updater::Updater(UpdaterOptions options) : options_(std::move(options)) {
  // Picks libsodium's fastest hashing code; safe to call more than once,
  // and the portable code still hashes correctly should it fail.
  if (sodium_init() < 0) return;
}

// Example: a current_version of "dev" or "1.2" fails ParseVersion, so updates stay off even when a
// host and key are set.
bool Updater::Enabled() const {
  return !options_.settings.release_host.empty() && !options_.settings.key.empty() &&
         ParseVersion(options_.current_version).has_value();
}

Status Updater::CheckAddress(const std::string& url) const {
  const std::string origin = Origin(url);
  if (origin.starts_with("https://") && !HostOf(origin).empty()) return Ok();
  if (origin.starts_with("http://") && options_.loopback_http == LoopbackHttp::kAllow &&
      IsLoopback(HostOf(origin))) {
    return Ok();
  }
  return Error("update address is not https: " + quote(url));
}

// max_reply makes an over-long body fail with kReplyTooLarge, which is reported with the same text
// Download uses. Error replies have their own cap. Any status other than 200 is reported with its
// status line, such as "404 Not Found".
Result<std::string> Updater::Get(const Context& ctx, const std::string& url, size_t limit) const {
  if (auto allowed = CheckAddress(url); !allowed) return allowed.error();
  auto response = client_.Do(ctx, {.url = url,
                                   .headers = {{"User-Agent", std::string(kUserAgent)}},
                                   .timeout = options_.timeout,
                                   .max_reply = limit,
                                   .max_error_reply = 4096});
  if (!response) {
    if (response.error().Is(http::kReplyTooLarge)) return Error("update download is larger than expected");
    return Error::Wrap("can't reach the update server", response.error());
  }
  if (response->status != 200) {
    return Error("update server answered " + http::StatusLine(response->status));
  }
  return std::move(response->body);
}

// When updates are disabled, Check returns before any request. The key is decoded before anything
// is fetched, so a bad key costs no traffic. The signature is verified before the version or
// platform is looked at.
Result<std::optional<Manifest>> Updater::Check(const Context& ctx) const {
  if (!Enabled()) return std::optional<Manifest>();
  auto key = DecodeKey(options_.settings.key);
  if (!key) return key.error();
  auto manifest_bytes = Get(ctx, ManifestUrl(options_.settings.release_host), kManifestLimit);
  if (!manifest_bytes) return manifest_bytes.error();
  auto signature = Get(ctx, SignatureUrl(options_.settings.release_host), kSignatureLimit);
  if (!signature) return signature.error();
  auto manifest = Verify(*manifest_bytes, *signature, *key);
  if (!manifest) return manifest.error();
  // A release that isn't newer, or that has no file for this platform, gives an empty optional
  // rather than an error.
  if (!Newer(manifest->version, options_.current_version) ||
      !manifest->files.contains(options_.settings.platform)) {
    return std::optional<Manifest>();
  }
  return std::optional<Manifest>(std::move(*manifest));
}

Status Updater::Download(const Context& ctx, const std::string& version, const Asset& asset,
                         const std::string& program_path) const {
  if (auto allowed = CheckAddress(asset.url); !allowed) return allowed;
  if (Origin(asset.url) != Origin(options_.settings.release_host)) {
    return Error("update download is on another host: " + quote(asset.url));
  }
  // The staged file is created before any request, so a folder that can't be written fails without
  // downloading.
  auto staged = StagedFile::Create(program_path);
  if (!staged) return staged.error();
  HashingSink sink(*staged);
  // Apply has already held size to 1 through kMaxProgramSize, so the cast can't wrap. As
  // max_reply, one byte over the size gives kReplyTooLarge.
  const auto size = static_cast<size_t>(asset.size);
  auto response = client_.Receive(ctx,
                                  {.url = asset.url,
                                   .headers = {{"User-Agent", std::string(kUserAgent)}},
                                   .timeout = options_.timeout,
                                   .max_reply = size,
                                   .max_error_reply = 4096},
                                  [&](std::string_view chunk) { return sink.Add(chunk); });
  // A failed write stopped the transfer from inside the callback, so its error is reported first.
  if (sink.error()) return *sink.error();
  if (!response) {
    if (response.error().Is(http::kReplyTooLarge)) return Error("update download is larger than expected");
    return Error::Wrap("can't reach the update server", response.error());
  }
  if (response->status != 200) {
    return Error("update server answered " + http::StatusLine(response->status));
  }
  // max_reply catches a file that is too long; this catches one that is too short. For example,
  // with a size of 1000, receiving 999 bytes fails here.
  if (sink.received() < size) return Error("update download was cut short");
  // This runs after the length checks, so a mismatch here means bytes of the right length with the
  // wrong content.
  if (sink.HexDigest() != asset.sha256) {
    return Error("update download doesn't match its checksum: not installed");
  }
  // Finish comes before CheckProgram so that the check runs the complete file at staged->path().
  // Replace runs only after every earlier step has passed.
  if (auto finished = staged->Finish(); !finished) return finished;
  if (auto checked = CheckProgram(staged->path(), version); !checked) return checked;
  return Replace(program_path, *staged);
}

Status Updater::Apply(const Context& ctx, const Manifest& manifest, const std::string& program_path) {
  // exchange returns the previous value, so true means another Apply already holds the flag.
  if (applying_.exchange(true)) return Error("already updating");
  // Done is declared only after the exchange succeeds, so a refused second call can't clear the
  // flag the running Apply set. Every later return, errors included, resets it.
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{applying_};

  const auto it = manifest.files.find(options_.settings.platform);
  if (it == manifest.files.end()) return Error("no download for this computer in this release");
  const Asset& asset = it->second;
  // A size of zero or more than 200 MiB is refused before any request, which also keeps Download's
  // size_t cast in range.
  if (asset.size < 1 || asset.size > kMaxProgramSize) return Error("update has a bad size");
  // Only the exact form HexDigest produces is accepted, so even a correct digest in upper case is
  // refused here without being compared.
  if (asset.sha256.size() != 64 || !IsLowerHex(asset.sha256)) return Error("update has a bad checksum");
  return Download(ctx, manifest.version, asset, program_path);
}

}  // namespace kv::update
