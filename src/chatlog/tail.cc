#include "chatlog/tail.h"

#include <algorithm>
#include <memory>

#include "chatlog/log_file.h"

namespace kv::chatlog {
namespace {

// New bytes are read and parsed in pieces of this size, so that a log that
// grew by a lot between two polls never sits in memory whole.
constexpr size_t kChunk = 1 << 20;

// Splits one poll's new bytes into lines across chunks, with the same
// outcome as splitting all of them at once: the carried partial line comes
// first, a line longer than Tail::kMaxLine stops parsing for the rest of the
// poll, and whatever follows the last newline is the next partial line.
class Batch {
 public:
  Batch(bool skip, const std::string& partial, SystemTime now, Zone zone)
      : skip_(skip), line_(partial), now_(now), zone_(zone) {}

  void Feed(std::string_view data) {
    if (skip_) {
      const size_t newline = data.find('\n');
      if (newline == std::string_view::npos) return;
      data.remove_prefix(newline + 1);
      skip_ = false;
    }
    while (!data.empty()) {
      const size_t newline = data.find('\n');
      if (newline == std::string_view::npos) {
        Keep(data);
        return;
      }
      const std::string_view piece = data.substr(0, newline);
      data.remove_prefix(newline + 1);
      if (line_.empty()) {
        EndLine(piece);
      } else {
        Keep(piece);
        EndLine(line_);
        line_.clear();
      }
    }
  }

  bool skip() const { return skip_; }
  std::string TakePartial() { return std::move(line_); }
  std::vector<Event>& events() { return events_; }

 private:
  // Adds to the unfinished line, keeping no more than marks it as too long.
  void Keep(std::string_view piece) {
    const size_t room = Tail::kMaxLine + 1 - std::min(line_.size(), Tail::kMaxLine + 1);
    line_.append(piece.substr(0, std::min(room, piece.size())));
  }

  void EndLine(std::string_view line) {
    if (stopped_) return;
    if (line.size() > Tail::kMaxLine) {
      stopped_ = true;
      return;
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (auto event = Parse(line, now_, zone_)) {
      events_.push_back(std::move(*event));
      // Only the newest kMaxEvents survive; trim now and then, not per line.
      if (events_.size() >= 2 * Tail::kMaxEvents) {
        events_.erase(events_.begin(), events_.end() - static_cast<std::ptrdiff_t>(Tail::kMaxEvents));
      }
    }
  }

  bool skip_;
  bool stopped_ = false;
  std::string line_;
  std::vector<Event> events_;
  SystemTime now_;
  Zone zone_;
};

}  // namespace

bool Tail::Poll(SystemTime now, Zone zone) {
  const auto facts = LookAtLog(path_);
  if (!facts) {
    modTime_ = SystemTime{};
    return false;
  }
  modTime_ = facts->modTime;
  const int64_t size = facts->size;
  const bool replaced = opened_ && (facts->device != device_ || facts->id != file_id_);
  if (!opened_ || size < offset_ || replaced) {
    offset_ = std::max<int64_t>(size - kFirstRead, 0);
    partial_.clear();
    events_.clear();
    opened_ = true;
    skip_ = offset_ > 0;
    device_ = facts->device;
    file_id_ = facts->id;
  }
  if (size == offset_) return false;

  LogFile file(path_);
  if (!file.ok()) return false;
  Batch batch(skip_, partial_, now, zone);
  const int64_t total = size - offset_;
  std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(std::min<int64_t>(total, kChunk))]);
  for (int64_t done = 0; done < total;) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(total - done, kChunk));
    if (!file.ReadAt(buffer.get(), want, offset_ + done)) return false;
    batch.Feed(std::string_view(buffer.get(), want));
    done += static_cast<int64_t>(want);
  }

  offset_ += total;
  skip_ = batch.skip();
  partial_ = batch.TakePartial();
  std::vector<Event>& fresh = batch.events();
  if (fresh.empty()) return false;
  events_.insert(events_.end(), std::make_move_iterator(fresh.begin()),
                 std::make_move_iterator(fresh.end()));
  if (events_.size() > kMaxEvents) {
    events_.erase(events_.begin(), events_.end() - static_cast<std::ptrdiff_t>(kMaxEvents));
  }
  return true;
}

}  // namespace kv::chatlog
