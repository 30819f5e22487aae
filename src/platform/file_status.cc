#include "platform/file_status.h"

#include <sys/stat.h>

namespace kv::platform {

std::optional<FileStatus> StatFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  FileStatus status;
  status.modTime = SystemTime(std::chrono::duration_cast<SystemTime::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  status.size = static_cast<int64_t>(st.st_size);
  return status;
}

}  // namespace kv::platform
