/*
 * Downloads, stores and serves item icons and character pictures, keeping each as name.img in one
 * folder, with an empty name.none file marking a known miss. Get serves fresh files first;
 * otherwise one caller per name downloads while the others wait, a limited number of slots caps
 * parallel downloads, and a failed token pauses downloads for a while. The epoch, bumped by Clear
 * under the exclusive files lock, lets downloads and WriteIfCurrent discard work begun before a
 * sign-out. The Serve functions turn names and ids into HTTP answers.
 */
#include "bnet/icon_cache.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>
#include <re2/re2.h>

#include "base/atomic_file.h"
#include "base/folder_listing.h"
#include "base/folders.h"
#include "base/fs_path.h"
#include "base/http_client.h"
#include "bnet/errors.h"
#include "bnet/image_url.h"
#include "platform/file_status.h"

namespace kv::bnet {

namespace {

constexpr std::chrono::seconds kDownloadTimeout{20};
constexpr int kMostRedirects = 5;
constexpr unsigned kFolderMode = 0700;
constexpr unsigned kFileMode = 0600;
constexpr std::string_view kNotFoundBody = "404 page not found\n";

// A path that can't be stat'ed, such as a missing file, has no time, so Fresh reports false.
std::optional<SystemTime> ModTime(const std::string& path) {
  const auto status = platform::StatFile(path);
  if (!status) return std::nullopt;
  return status->modTime;
}

bool IsFile(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::is_regular_file(FsPath(path), ignored);
}

void Remove(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(FsPath(path), ignored);
}

bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Picture names become file names: only the two forms the cache knows.
bool ValidPictureName(std::string_view name) {
  // A name starting with "item-" is valid only when the rest parses as an item id; anything else
  // must be a render or avatar name.
  if (name.starts_with("item-")) return ParseItemId(name.substr(5)).has_value();
  return ValidImageName(name);
}

// no_store is set for bad names and failed lookups, and left off when a stored file is unreadable
// or not an image.
Served NotFound(bool no_store) {
  Served served;
  served.status = 404;
  served.content_type = "text/plain; charset=utf-8";
  if (no_store) served.cache_control = "no-store";
  served.body = kNotFoundBody;
  return served;
}

}  // namespace

// Recognises the three formats by their leading bytes; an empty result means the bytes are not a
// picture, which makes downloads count as not found and serving answer 404.
std::string_view ImageType(std::string_view b) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
  if (b.size() >= 4 && byte(0) == 0xFF && byte(1) == 0xD8 && byte(2) == 0xFF) return "image/jpeg";
  if (b.size() >= 9 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
    return "image/png";
  }
  if (b.size() >= 13 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "image/webp";
  return "";
}

IconCache::IconCache(std::string dir, ClientSource client, Options options)
    : dir_(std::move(dir)), client_(std::move(client)), options_(std::move(options)) {}

IconCache::IconCache(std::string dir, ClientSource client)
    : IconCache(std::move(dir), std::move(client), Options{}) {}

std::string IconCache::PathOf(const std::string& name, std::string_view suffix) const {
  return dir_ + "/" + name + std::string(suffix);
}

// A missing file is never fresh; the age is measured with options_.now(), so a settable clock
// controls expiry.
bool IconCache::Fresh(const std::string& path, std::chrono::hours life) const {
  const auto modified = ModTime(path);
  return modified && options_.now() - *modified < life;
}

Result<std::string> IconCache::ItemIcon(const Context& ctx, int64_t item_id) {
  // Ids outside 1 to kMaxItemId are refused before any token or network use.
  if (item_id <= 0 || item_id > kMaxItemId) return kNotFound;
  return Get(ctx, fmt::format("item-{}", item_id),
             [item_id](const Context& c, const Client& client) {
               return client.ItemIconURL(c, item_id);
             });
}

Result<std::string> IconCache::Image(const Context& ctx, const std::string& name,
                                     const std::string& address) {
  // The address is fixed by the caller, so this source ignores the client and never fails.
  return Get(ctx, name, [address](const Context&, const Client&) -> Result<std::string> {
    return address;
  });
}

std::optional<std::string> IconCache::Cached(const std::string& name) const {
  if (!ValidPictureName(name)) return std::nullopt;
  std::string path = PathOf(name, ".img");
  if (!IsFile(path)) return std::nullopt;
  return path;
}

Result<std::string> IconCache::Get(const Context& ctx, const std::string& name,
                                   const AddressSource& source) {
  if (!ValidPictureName(name)) return kNotFound;
  const std::string img = PathOf(name, ".img");
  const std::string none = PathOf(name, ".none");
  // A fresh picture wins over a miss marker, and a fresh marker answers kNotFound without any
  // request.
  if (Fresh(img, kPictureFresh)) return img;
  if (Fresh(none, kMissFresh)) return kNotFound;

  // The client source may return null when there is no usable token; then no download starts.
  std::shared_ptr<const Client> client = client_();
  std::shared_ptr<bool> done;
  uint64_t epoch = 0;
  {
    std::unique_lock lock(mu_);
    // The pause uses the steady clock, so changes to the wall clock neither lengthen nor shorten
    // it.
    const bool token_paused =
        token_failed_at_ &&
        std::chrono::steady_clock::now() - *token_failed_at_ < kTokenFailurePause;
    if (client != nullptr && !token_paused) {
      if (auto it = in_flight_.find(name); it != in_flight_.end()) {
        std::shared_ptr<bool> other = it->second;
        // A waiter does not download; done stays null and it serves whatever file the other caller
        // left.
        changed_.wait(lock, [&] { return *other; });
      } else {
        done = std::make_shared<bool>(false);
        in_flight_[name] = done;
        // The epoch is remembered so that a sign-out during the download is noticed before
        // anything is written.
        epoch = epoch_;
      }
    }
  }
  if (done == nullptr) {
    // With no download by this call, an older picture is still served, stale or not.
    if (IsFile(img)) return img;
    return kNotFound;
  }

  Status outcome = Ok();
  if (auto token = client->AccessToken(ctx); !token.ok()) {
    outcome = token.error();
    std::scoped_lock lock(mu_);
    // The failure time pauses every download by later calls for kTokenFailurePause.
    token_failed_at_ = std::chrono::steady_clock::now();
  } else if (auto address = source(ctx, *client); !address.ok()) {
    outcome = address.error();
  } else if (!AcquireSlot(ctx)) {
    // A false AcquireSlot means the context ended; without a context error the outcome is
    // kCanceled.
    outcome = ctx.Err().value_or(Error(kCanceled));
  } else {
    outcome = Download(ctx, *address, name, epoch);
    ReleaseSlot();
  }

  Result<std::string> result = img;
  {
    // The shared files lock keeps Clear from deleting the folder between the epoch check and the
    // writes below.
    std::shared_lock files(files_mu_);
    bool current;
    {
      std::scoped_lock lock(mu_);
      current = epoch == epoch_;
    }
    if (!current) {
      // A sign-out during the download discards the outcome, whatever it was.
      result = kSignedOut;
    } else if (!outcome.ok() && outcome.error().Is(kNotFound)) {
      // A miss writes an empty .none marker and removes any old picture, so the name is not
      // retried until kMissFresh passes.
      if (MakeFolders(dir_, kFolderMode).ok()) {
        (void)WriteFileAtomic(none, "", {kFileMode, kFolderMode, name + ".none.tmp"});
      }
      Remove(img);
      result = kNotFound;
    } else if (!outcome.ok()) {
      // Other failures keep an existing picture, so a network error does not hide a stale icon.
      result = IsFile(img) ? Result<std::string>(img) : Result<std::string>(outcome.error());
    } else {
      // A success removes an old miss marker.
      Remove(none);
    }
  }
  {
    std::scoped_lock lock(mu_);
    *done = true;
    in_flight_.erase(name);
  }
  changed_.notify_all();
  return result;
}

Status IconCache::Download(const Context& ctx, const std::string& address,
                           const std::string& name, uint64_t epoch) {
  std::optional<std::string> url = CheckedImageURL(address, options_.endpoints);
  for (int hop = 0;; ++hop) {
    // A rejected first address or redirect target ends the download as not found.
    if (!url) return kNotFound;
    http::Request request;
    request.url = *url;
    request.timeout = kDownloadTimeout;
    request.max_reply = kMaxPicture;
    request.max_error_reply = 4096;
    request.over_cap = http::OverCap::kFail;
    auto response = http::Client().Do(ctx, request);
    if (!response.ok()) {
      // A reply over kMaxPicture fails the request and counts as not found, so a .none marker is
      // written.
      if (response.error().Is(http::kReplyTooLarge)) return kNotFound;
      return response.error();
    }
    // At most kMostRedirects redirects are followed; a further redirect falls through to the
    // status check and becomes an "image download:" error.
    if (IsRedirect(response->status) && hop < kMostRedirects) {
      // Every hop passes the same rule as the first address.
      url = CheckedImageURL(response->Header("Location"), options_.endpoints, *url);
      continue;
    }
    // 403 and 404 both count as not found; any other non-200 status is a plain error, so an older
    // picture stays in use.
    if (response->status == 403 || response->status == 404) return kNotFound;
    if (response->status != 200) return Error("image download: " + StatusLine(response->status));
    if (ImageType(response->body).empty()) return kNotFound;

    std::shared_lock files(files_mu_);
    {
      std::scoped_lock lock(mu_);
      // The epoch check happens under the shared files lock, so Clear can't run between it and the
      // write.
      if (epoch != epoch_) return kSignedOut;
    }
    if (Status made = MakeFolders(dir_, kFolderMode); !made.ok()) return made;
    return WriteFileAtomic(PathOf(name, ".img"), response->body,
                           {kFileMode, kFolderMode, name + ".img.tmp"});
  }
}

bool IconCache::AcquireSlot(const Context& ctx) {
  std::unique_lock lock(mu_);
  // The wait has a 50 ms timeout so that a cancelled context is noticed even if no slot is
  // released.
  while (downloads_ >= kMostDownloads) {
    if (ctx.Done()) return false;
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  if (ctx.Done()) return false;
  ++downloads_;
  return true;
}

void IconCache::ReleaseSlot() {
  {
    std::scoped_lock lock(mu_);
    --downloads_;
  }
  changed_.notify_all();
}

// Removes every entry whose modification time is at least kPictureFresh old, pictures and markers
// alike; a folder that can't be listed is left alone, and errors are ignored.
void IconCache::Prune() {
  auto entries = ListFolder(dir_);
  if (!entries) return;
  const SystemTime cutoff = options_.now() - kPictureFresh;
  for (const FolderEntry& entry : *entries) {
    const std::string path = dir_ + "/" + entry.name;
    const auto modified = ModTime(path);
    if (modified && *modified <= cutoff) (void)RemoveTree(path);
  }
}

Status IconCache::Clear() {
  // The exclusive lock waits for writers that hold the shared lock, then the epoch bump makes
  // their later checks fail before the folder is deleted.
  std::unique_lock files(files_mu_);
  {
    std::scoped_lock lock(mu_);
    ++epoch_;
  }
  return RemoveTree(dir_);
}

uint64_t IconCache::Epoch() const {
  std::scoped_lock lock(mu_);
  return epoch_;
}

Status IconCache::WriteIfCurrent(uint64_t epoch, const std::string& file_name,
                                 std::string_view data) {
  // Only a single plain file name is allowed, so the write stays inside the cache folder.
  if (file_name.empty() || file_name.find('/') != std::string::npos || file_name == "." ||
      file_name == "..") {
    return Error("bad cache file name " + file_name);
  }
  std::shared_lock files(files_mu_);
  {
    std::scoped_lock lock(mu_);
    if (epoch != epoch_) return kSignedOut;
  }
  if (Status made = MakeFolders(dir_, kFolderMode); !made.ok()) return made;
  return WriteFileAtomic(dir_ + "/" + file_name, data, {kFileMode, kFolderMode, file_name + ".tmp"});
}

// A failed lookup answers 404 with no-store; an unreadable or non-image file answers a cacheable
// 404; a picture is sent with its sniffed type and may be cached privately for a day.
Served ServePicture(const Result<std::string>& path) {
  if (!path.ok()) return NotFound(true);
  auto bytes = ReadWholeFile(*path);
  if (!bytes.ok()) return NotFound(false);
  const std::string_view type = ImageType(*bytes);
  if (type.empty()) return NotFound(false);
  Served served;
  served.status = 200;
  served.content_type = type;
  served.cache_control = "private, max-age=86400";
  served.body = *std::move(bytes);
  return served;
}

std::optional<int64_t> ParseItemId(std::string_view text) {
  // One to eight digits and no leading zero: "0" and "007" are refused, and eight digits can't
  // overflow before the range check against kMaxItemId.
  if (text.empty() || text.size() > 8 || text[0] == '0') return std::nullopt;
  int64_t id = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + (c - '0');
  }
  if (id < 1 || id > kMaxItemId) return std::nullopt;
  return id;
}

bool ValidImageName(std::string_view name) {
  // A name is "render-" or "avatar-" followed by 1 to 64 letters, marks, apostrophes or hyphens.
  static const RE2 pattern(R"(^(render|avatar)-[\p{L}\p{M}'-]{1,64}$)");
  return RE2::FullMatch(name, pattern);
}

Served ServeItemIcon(const Context& ctx, IconCache& cache, std::string_view id_text) {
  const auto id = ParseItemId(id_text);
  if (!id) return NotFound(true);
  // Item icons may be downloaded here; ServeImage below only serves pictures that are already
  // stored and never fetches.
  return ServePicture(cache.ItemIcon(ctx, *id));
}

Served ServeImage(const IconCache& cache, std::string_view name) {
  if (!ValidImageName(name)) return NotFound(true);
  const auto path = cache.Cached(std::string(name));
  if (!path) return NotFound(true);
  return ServePicture(*path);
}

}  // namespace kv::bnet
