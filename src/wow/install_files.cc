/*
 * POSIX versions of the install's file-system calls. LookAt reads an entry's kind, modification
 * time and permission bits with stat or lstat. MakeFolderTree recurses to make missing parents
 * first. Failures come back as path errors carrying errno.
 */
#include "wow/install_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/atomic_file.h"
#include "wow/file_path.h"

namespace kv::wow {
namespace {

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

}  // namespace

std::optional<EntryFacts> LookAt(const std::string& path, Links links) {
  struct stat st {};
  // lstat describes a link itself, stat the entry it points to.
  const int rc = links == Links::kFollow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (rc != 0) return std::nullopt;
  EntryFacts facts;
  facts.folder = S_ISDIR(st.st_mode);
  facts.regular_file = S_ISREG(st.st_mode);
  facts.modified = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  facts.mode = static_cast<unsigned>(st.st_mode & 0777);
  return facts;
}

// With kFolderMode less the umask.
Status MakeFolderTree(const std::string& path) {
  // An existing entry that is not a folder fails with ENOTDIR rather than being replaced.
  if (auto facts = LookAt(path, Links::kFollow)) {
    if (facts->folder) return Ok();
    return PathError("mkdir", path, ENOTDIR);
  }
  const std::string parent = DirName(path);
  // The parent of "/" or "." is itself, which ends the recursion.
  if (parent != path) {
    if (auto made = MakeFolderTree(parent); !made) return made;
  }
  if (::mkdir(path.c_str(), kFolderMode) != 0) {
    // errno is saved first because LookAt may overwrite it.
    const int err = errno;
    // Made meanwhile by someone else.
    if (auto facts = LookAt(path, Links::kFollow); facts && facts->folder) return Ok();
    return PathError("mkdir", path, err);
  }
  return Ok();
}

Result<bool> MakeNewFolder(const std::string& path) {
  if (::mkdir(path.c_str(), kFolderMode) == 0) return true;
  // Any other failure, such as a missing parent, is an error.
  if (errno == EEXIST) return false;
  return PathError("mkdir", path, errno);
}

Status WriteNewFile(const std::string& path, std::string_view data) {
  // O_EXCL makes creation fail when anything, a link included, is already at path, so nothing is
  // overwritten.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
  if (fd < 0) return PathError("open", path, errno);
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      // An interrupted write is retried, and a short write loops on the rest of the data.
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return PathError("write", path, err);
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    return PathError("sync", path, err);
  }
  if (::close(fd) != 0) return PathError("close", path, errno);
  return Ok();
}

Status RenameEntry(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return PathError("rename", from + " " + to, errno);
  return Ok();
}

}  // namespace kv::wow
