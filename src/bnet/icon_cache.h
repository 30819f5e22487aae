// IconCache: the pictures of the armory (item icons, character renders and
// avatars) kept on disk in their own folder (0700, files 0600), so that the
// page never loads them from the publisher's hosts. It remembers misses,
// lets one task download a picture at a time and at most four downloads
// run at once. Clear (sign-out) is final: downloads that were running write
// nothing afterwards. Safe from any thread; the lock is never held during
// network or disk work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/result.h"
#include "base/time_text.h"
#include "bnet/profile_client.h"

namespace kv::bnet {

// "image/jpeg", "image/png" or "image/webp" by the first bytes, else "".
std::string_view ImageType(std::string_view bytes);

inline constexpr size_t kMaxPicture = 2 << 20;
inline constexpr std::chrono::hours kPictureFresh{30 * 24};
inline constexpr std::chrono::hours kMissFresh{7 * 24};
inline constexpr int kMostDownloads = 4;
// After a token failure the cache serves only what is on disk this long.
inline constexpr std::chrono::seconds kTokenFailurePause{60};

class IconCache {
 public:
  // The current profile client, or null without Battle.net access.
  using ClientSource = std::function<std::shared_ptr<const Client>()>;
  struct Options {
    Endpoints endpoints = BuiltInEndpoints();
    std::function<SystemTime()> now = [] { return std::chrono::system_clock::now(); };
  };

  IconCache(std::string dir, ClientSource client, Options options);
  IconCache(std::string dir, ClientSource client);

  const std::string& Dir() const { return dir_; }

  // The path of the item's icon, downloading it when needed; kNotFound for
  // an id outside 1..10000000 or an item without an icon.
  Result<std::string> ItemIcon(const Context& ctx, int64_t item_id);
  // The path of the picture `name` from `address`, downloading when needed.
  Result<std::string> Image(const Context& ctx, const std::string& name,
                            const std::string& address);
  // The picture's path when its file exists; never downloads.
  std::optional<std::string> Cached(const std::string& name) const;

  // Deletes every entry 30 days old or older. Errors are ignored.
  void Prune();
  // Deletes the folder; downloads running now write nothing afterwards.
  Status Clear();

  // The number of Clear calls so far; work started under one epoch writes
  // only while the epoch is unchanged (see WriteIfCurrent).
  uint64_t Epoch() const;
  // Writes `data` atomically (0600) to `file_name` in the folder, unless
  // Clear ran since `epoch` (then kSignedOut).
  Status WriteIfCurrent(uint64_t epoch, const std::string& file_name, std::string_view data);

 private:
  using AddressSource = std::function<Result<std::string>(const Context&, const Client&)>;
  // The lookup shared by ItemIcon and Image.
  Result<std::string> Get(const Context& ctx, const std::string& name, const AddressSource& source);
  // Downloads `address` into `name`.img.
  Status Download(const Context& ctx, const std::string& address, const std::string& name,
                  uint64_t epoch);
  // Waits for one of the kMostDownloads slots; false when ctx ended.
  bool AcquireSlot(const Context& ctx);
  void ReleaseSlot();
  std::string PathOf(const std::string& name, std::string_view suffix) const;
  bool Fresh(const std::string& path, std::chrono::hours life) const;

  // Constant after construction.
  const std::string dir_;
  const ClientSource client_;
  const Options options_;

  mutable std::mutex mu_;  // guards the members below
  std::condition_variable changed_;  // an in-flight download or a slot ended
  std::map<std::string, std::shared_ptr<bool>> in_flight_;  // name → done flag
  int downloads_ = 0;
  std::optional<std::chrono::steady_clock::time_point> token_failed_at_;
  uint64_t epoch_ = 0;

  // Held shared while a file goes into the folder, exclusively while Clear
  // deletes it, so nothing lands in a deleted folder.
  mutable std::shared_mutex files_mu_;
};

// What a picture route answers.
struct Served {
  int status = 404;
  std::string content_type;   // "text/plain; charset=utf-8" for 404
  std::string cache_control;  // may be empty
  std::string body;
};

// The serving step: the file's bytes with their type, or 404.
Served ServePicture(const Result<std::string>& path);

// GET /api/bnet/icon/item/{id}: `id_text` must be a decimal integer from 1 to
// 10000000 (no sign, no leading zero), else 404 without a download.
Served ServeItemIcon(const Context& ctx, IconCache& cache, std::string_view id_text);
// GET /api/bnet/image/{name}: `name` must be "render-" or "avatar-" and 1 to
// 64 letters, marks, apostrophes or hyphens; never downloads.
Served ServeImage(const IconCache& cache, std::string_view name);

// The item id of a route, or nullopt.
std::optional<int64_t> ParseItemId(std::string_view text);
bool ValidImageName(std::string_view name);

}  // namespace kv::bnet
