// What one file-status call tells about a file: its modification time and
// size, used to notice that a file changed without reading it. Safe from any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/time_text.h"

namespace kv::platform {

struct FileStatus {
  SystemTime modTime{};
  int64_t size = 0;
  friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// The status of the file at `path` (links followed); nothing when it cannot
// be read.
std::optional<FileStatus> StatFile(const std::string& path);

}  // namespace kv::platform
