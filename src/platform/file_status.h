// What one file-status call tells about a file: its modification time and
// size, used to notice that a file changed without reading it. Safe from any
// thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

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

// An open folder that file-status calls can start from, so that a path
// below it is looked up from there rather than from the root: cheaper for
// deep paths checked over and over. It keeps naming the folder it opened,
// even if that is moved or removed. Move-only; Stat is safe from any thread.
class Folder {
 public:
  // Nothing when `path` is not a folder that can be opened.
  static std::optional<Folder> Open(const std::string& path);
  Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // StatFile for `relative` below this folder.
  std::optional<FileStatus> Stat(const std::string& relative) const;

 private:
  explicit Folder(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace kv::platform
