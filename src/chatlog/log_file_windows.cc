/*
 * Windows side of the chat-log access. LookAtLog opens the log with attribute-only access and
 * reads its size, last write time, volume serial and file index. LogFile holds a read handle for
 * positioned reads. Both open through Open, which shares read, write and delete, so the game's
 * appends, renames and deletes are not blocked. The handle is stored as an intptr_t and cast back
 * to HANDLE on each use, with INVALID_HANDLE_VALUE marking a file that did not open.
 */
#include <windows.h>

#include <algorithm>

#include "base/wide_text.h"
#include "base/windows_time.h"
#include "chatlog/log_file.h"

namespace kv::chatlog {
namespace {

// Sharing everything, so the game can go on appending, and rename or
// delete the log, while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE Open(const std::string& path, DWORD access) {
  auto wide = SystemPath(path);
  // A path SystemPath cannot convert gives the same failure value as a file that failed to open,
  // so callers check only one thing.
  if (!wide) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(wide->c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::optional<LogFacts> LookAtLog(const std::string& path) {
  // Reading attributes needs no read access, so a game that shares nothing still lets us look.
  const HANDLE file = Open(path, FILE_READ_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = ::GetFileInformationByHandle(file, &info);
  ::CloseHandle(file);
  // The handle is already closed by this point, so neither early return leaks it; a directory at
  // the log's path counts as no file.
  if (!read || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
  LogFacts facts;
  facts.modTime = FromFileTime(info.ftLastWriteTime);
  // The size is joined from two 32-bit halves: high 1 and low 5 give 4294967301 bytes.
  facts.size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  facts.device = info.dwVolumeSerialNumber;
  // The volume serial and the 64-bit index form the identity pair, so a same-size replacement
  // still shows up as a different file.
  facts.id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return facts;
}

LogFile::LogFile(const std::string& path) : handle_(reinterpret_cast<intptr_t>(Open(path, GENERIC_READ))) {}

LogFile::~LogFile() {
  if (ok()) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool LogFile::ok() const { return reinterpret_cast<HANDLE>(handle_) != INVALID_HANDLE_VALUE; }

bool LogFile::ReadAt(char* out, size_t size, int64_t offset) const {
  while (size > 0) {
    // A fresh OVERLAPPED on each pass carries the absolute offset, split into low and high 32-bit
    // halves.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD n = 0;
    // Each call asks for at most 1 GiB so the count fits a DWORD; a 3 GiB request takes three
    // calls.
    const DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
    // A zero count means the end of the file came before `size` bytes, which is reported as a
    // failed read.
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), out, want, &n, &at) || n == 0) return false;
    out += n;
    size -= n;
    offset += n;
  }
  return true;
}

}  // namespace kv::chatlog
