// Tail: follows one flavour's chat log (Logs/WoWChatLog.txt) as the game
// appends to it, keeping the newest recognised events. Owned by the
// character engine, one per flavour folder; not thread-safe (the engine polls
// each tail from its scan, one poll at a time).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/time_text.h"
#include "chatlog/line_parser.h"

namespace kv::chatlog {

class Tail {
 public:
  // The first poll reads at most this much from the end of the file.
  static constexpr int64_t kFirstRead = 4 << 20;
  // The newest events kept.
  static constexpr size_t kMaxEvents = 5000;
  // A longer line ends the reading of the batch it is in.
  static constexpr size_t kMaxLine = 1 << 20;

  explicit Tail(std::string path) : path_(std::move(path)) {}

  // Reads what was appended since the last poll and parses its complete
  // lines; true when at least one new event was recognised. A file that
  // shrank or was replaced is read afresh from its last 4 MiB with an empty
  // event list. A missing file sets ModTime to zero; a failed read leaves the
  // position where it was, so the same bytes are tried again.
  bool Poll(SystemTime now, Zone zone);

  // The file's modification time at the last poll; zero when it was missing.
  SystemTime ModTime() const { return modTime_; }
  const std::string& Path() const { return path_; }
  // Recognised events, oldest first, at most kMaxEvents.
  const std::vector<Event>& Events() const { return events_; }
  // How far the file has been read.
  int64_t Offset() const { return offset_; }

 private:
  std::string path_;
  int64_t offset_ = 0;
  SystemTime modTime_{};
  // The unfinished last line; only its first kMaxLine + 1 bytes are kept,
  // since a longer line is never parsed.
  std::string partial_;
  std::vector<Event> events_;
  bool opened_ = false;
  // The next data begins in the middle of a line, which is dropped.
  bool skip_ = false;
  // The file read last, to notice a replacement that is not shorter.
  uint64_t device_ = 0;
  uint64_t file_id_ = 0;
};

}  // namespace kv::chatlog
