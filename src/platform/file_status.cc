/*
 * Reads file status on Linux. StatFile calls stat on a full path. A Folder holds an O_PATH
 * directory descriptor and looks up relative names with fstatat, and both calls turn the result
 * into a FileStatus through FromStat.
 */
#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::platform {

namespace {

FileStatus FromStat(const struct stat& st) {
  FileStatus status;
  // Seconds and nanoseconds are added before the cast, so writes within the same second can still
  // give different times, down to SystemTime's tick.
  status.modTime = SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  status.size = static_cast<int64_t>(st.st_size);
  return status;
}

}  // namespace

std::optional<FileStatus> StatFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FromStat(st);
}

std::optional<Folder> Folder::Open(const std::string& path) {
  // O_PATH opens the folder for lookups only, and O_CLOEXEC keeps the descriptor out of started
  // programs.
  const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return Folder(fd);
}

Folder& Folder::operator=(Folder&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep it.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FileStatus> Folder::Stat(const std::string& relative) const {
  struct stat st {};
  // Flags 0 follows links, as stat does.
  if (::fstatat(fd_, relative.c_str(), &st, 0) != 0) return std::nullopt;
  return FromStat(st);
}

}  // namespace kv::platform
