/*
 * Reads file status on Windows. StatFile reads size and last-write time by path with
 * GetFileAttributesExW. A Folder keeps a directory handle packed into its int field, and Stat
 * opens files relative to that handle through NtOpenFile, then reads size and time from the open
 * file. Both paths end in Status, which hands FILETIME ticks counted from 1601 to
 * FromWindowsTicks.
 */
#include <windows.h>
#include <winternl.h>

#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "base/windows_time.h"
#include "platform/file_status.h"

namespace kv::platform {
namespace {

FileStatus Status(int64_t write_time_1601, int64_t size) {
  FileStatus status;
  status.modTime = FromWindowsTicks(write_time_1601);
  status.size = size;
  return status;
}

FileStatus FromAttributes(const WIN32_FILE_ATTRIBUTE_DATA& data) {
  // Write time and size each arrive as two 32-bit halves: the high half is shifted up 32 bits and
  // ORed with the low half.
  const auto join = [](DWORD high, DWORD low) { return static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low); };
  return Status(join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
                join(data.nFileSizeHigh, data.nFileSizeLow));
}

std::optional<FileStatus> StatWide(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return FromAttributes(data);
}

// Undoes the HandleToLong packing done in Open.
HANDLE HandleOf(int fd) { return ::LongToHandle(fd); }



}  // namespace

std::optional<FileStatus> StatFile(const std::string& path) {
  // A path that SystemPath cannot convert reads as a file with no status.
  auto wide = SystemPath(path);
  if (!wide) return std::nullopt;
  return StatWide(*wide);
}

// The folder stays open (without keeping anyone from moving or removing
// it), and paths below it are looked up from its current name. Its handle
// is kept as an int: Windows keeps the upper half of handles zero.
std::optional<Folder> Folder::Open(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return std::nullopt;
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a directory. Sharing read, write and
  // delete lets others rename or remove the folder while it is held.
  HANDLE h = ::CreateFileW(wide->c_str(), FILE_READ_ATTRIBUTES | FILE_TRAVERSE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  // With backup semantics, plain files open too, so the directory attribute is checked and any
  // other handle is closed.
  if (!::GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::CloseHandle(h);
    return std::nullopt;
  }
  return Folder(::HandleToLong(h));
}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::CloseHandle(HandleOf(fd_));
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::CloseHandle(HandleOf(fd_));
}

// The file is opened relative to the folder's handle (what openat is on
// Linux), for its attributes only, sharing everything.
std::optional<FileStatus> Folder::Stat(const std::string& relative) const {
  auto below = Widen(relative);
  // An empty name is refused because it would name the folder itself. The size limit keeps the
  // UNICODE_STRING's USHORT byte length in range: 32000 characters are 64000 bytes, below 65535.
  if (!below || below->empty() || below->size() > 32000) return std::nullopt;
  for (auto& c : *below) {
    // NT names take only backslashes, since Win32's slash translation is skipped here.
    if (c == L'/') c = L'\\';
  }
  UNICODE_STRING name{static_cast<USHORT>(below->size() * sizeof(wchar_t)),
                      static_cast<USHORT>(below->size() * sizeof(wchar_t)), below->data()};
  OBJECT_ATTRIBUTES attributes;
  // With the folder's handle as the root directory, the name is looked up below it,
  // case-insensitively as Win32 lookups are.
  InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, HandleOf(fd_), nullptr);
  HANDLE file = nullptr;
  IO_STATUS_BLOCK io{};
  if (!NT_SUCCESS(::NtOpenFile(&file, FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &io,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT))) {
    return std::nullopt;
  }
  // Once owned here, the handle is closed on every return below, including a failed size or time
  // read.
  const WindowsHandle owned(file);
  LARGE_INTEGER size{};
  FILETIME written{};
  if (!::GetFileSizeEx(file, &size) || !::GetFileTime(file, nullptr, nullptr, &written)) return std::nullopt;
  return Status(static_cast<int64_t>((static_cast<uint64_t>(written.dwHighDateTime) << 32) | written.dwLowDateTime),
                size.QuadPart);
}

}  // namespace kv::platform
