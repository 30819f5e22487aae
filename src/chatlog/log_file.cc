/*
 * Reads facts about the chat log and bytes from it. LookAtLog stats the path for nanosecond
 * modification time, size and device/inode identity. LogFile holds a read-only descriptor,
 * negative when opening failed, from which ReadAt fills buffers at given offsets.
 */
#include "chatlog/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace kv::chatlog {

std::optional<LogFacts> LookAtLog(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  using namespace std::chrono;
  LogFacts facts;
  facts.modTime =
      SystemTime(duration_cast<SystemTime::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
  facts.size = st.st_size;
  facts.device = static_cast<uint64_t>(st.st_dev);
  facts.id = static_cast<uint64_t>(st.st_ino);
  return facts;
}

LogFile::LogFile(const std::string& path) : handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}

LogFile::~LogFile() {
  if (ok()) ::close(static_cast<int>(handle_));
}

bool LogFile::ok() const { return handle_ >= 0; }

// pread leaves the file position alone. Short reads continue at the advanced offset, EINTR
// retries, and reaching end of file before size bytes gives false.
bool LogFile::ReadAt(char* out, size_t size, int64_t offset) const {
  while (size > 0) {
    const ssize_t n = ::pread(static_cast<int>(handle_), out, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace kv::chatlog
