/*
 * Implements the atomic write and the whole-file read with POSIX calls. WriteFileAtomic makes the
 * missing folders, writes to a temporary name in the target's folder, fsyncs and closes it,
 * renames it over the target, then fsyncs the folder. Every failure after open unlinks the
 * temporary file and returns a PathError naming the failed step. ReadWholeFile reads in 64 KiB
 * chunks until end of file and retries interrupted reads.
 */
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include <fmt/format.h>

#include "base/folders.h"

namespace kv {
namespace {

// Loops because write may take fewer bytes than asked; EINTR retries, and any other error returns
// false with errno left for the caller to read.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Sixteen hex digits from a per-thread generator seeded once, so concurrent writers to the same
// target pick different temporary names without sharing a generator.
std::string RandomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{:016x}", rng());
}

}  // namespace

Status WriteFileAtomic(const std::string& path, std::string_view data,
                       const AtomicWriteOptions& options) {
  const std::filesystem::path target(path);
  const auto folder = target.parent_path();
  if (!folder.empty()) {
    if (auto made = MakeFolders(folder.string(), options.folder_mode); !made) return made;
  }
  // With temp_name set, a leftover file of that name is truncated and reused (O_TRUNC); without
  // it, out.json is written first as .tmp-out.json- followed by 16 hex digits.
  const std::string temp =
      (folder / (options.temp_name.empty() ? ".tmp-" + target.filename().string() + "-" + RandomSuffix()
                                           : options.temp_name))
          .string();
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, options.mode);
  if (fd < 0) return PathError("open", temp, errno);
  // The mode of an existing temporary file is not changed by open.
  ::fchmod(fd, options.mode);
  if (!WriteAll(fd, data) || ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return PathError("write", temp, err);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return PathError("close", temp, err);
  }
  // The temporary file sits in the target's folder, so rename replaces the target in one step; a
  // folder at the target's path makes it fail.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return PathError("rename", temp + " " + path, err);
  }
  // Make the rename itself durable.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that can't be opened leaves the rename done but not flushed, and the write still
  // returns Ok.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Ok();
}

Result<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PathError("open", path, errno);
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return PathError("read", path, EISDIR);
  }
  // The size is only a hint: reading goes on until read returns 0, so a file that reports size 0
  // or grows meanwhile is still read whole.
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return PathError("read", path, err);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace kv
