// The chat log as the tail sees it: what one look at the file tells (size,
// modification time, which file it is) and reads at a position that never
// stop the game from writing, renaming or deleting it. One file per system
// (log_file.cc, log_file_windows.cc). LogFile is owned by one poll;
// LookAtLog is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/time_text.h"

namespace kv::chatlog {

struct LogFacts {
  SystemTime modTime{};
  int64_t size = 0;
  // Which file this is: the same pair means the same file, even renamed.
  uint64_t device = 0;
  uint64_t id = 0;
};

// Nothing when the file is missing or cannot be looked at.
std::optional<LogFacts> LookAtLog(const std::string& path);

class LogFile {
 public:
  explicit LogFile(const std::string& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  bool ok() const;
  // Exactly `size` bytes at `offset`; false on an error or a short read.
  bool ReadAt(char* out, size_t size, int64_t offset) const;

 private:
  // A descriptor on Linux, a HANDLE on Windows.
  intptr_t handle_;
};

}  // namespace kv::chatlog
