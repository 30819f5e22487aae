#include <windows.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/folders.h"
#include "base/wide_text.h"
#include "base/windows_handle.h"

namespace kv {
namespace {

std::string RandomSuffix() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return fmt::format("{:016x}", rng());
}

// The folder part of a path spelled with either separator; empty for a bare name.
std::string_view FolderOf(std::string_view path) {
  const size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? std::string_view() : path.substr(0, sep);
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, data.data(), chunk, &written, nullptr)) return false;
    data.remove_prefix(written);
  }
  return true;
}

// Another program (the game, a virus scanner, an editor) may hold the
// target open without letting others replace it; such holds are short, so
// the replacement is tried again for a while before it counts as failed.
bool IsBriefHold(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION; }
constexpr auto kReplaceFor = std::chrono::seconds(2);

// FileRenameInfoEx, which mingw-w64's headers hide behind a version test.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames with POSIX semantics (Windows 10 and later, NTFS): the target is
// replaced even while a reader that allows deleting holds it open, and the
// reader keeps the old contents. ERROR_INVALID_PARAMETER and the like where
// the system or the drive cannot.
DWORD RenamePosix(const std::wstring& from, const std::wstring& to) {
  WindowsHandle file(::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return ::GetLastError();
  const size_t name_bytes = to.size() * sizeof(wchar_t);
  std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, to.data(), name_bytes);
  if (::SetFileInformationByHandle(file.get(), kFileRenameInfoEx, info, static_cast<DWORD>(buffer.size()))) {
    return ERROR_SUCCESS;
  }
  return ::GetLastError();
}

// Without POSIX renames a file that is held open cannot be replaced, but it
// can be moved aside when its holder allows deleting: the new file then
// takes its name and the old one goes once the holder lets go.
DWORD ReplaceMovingAside(const std::wstring& from, const std::wstring& to) {
  const std::wstring aside = to + L".old-" + std::wstring(Widen(RandomSuffix()).value());
  if (!::MoveFileExW(to.c_str(), aside.c_str(), 0)) return ::GetLastError();
  if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = ::GetLastError();
    ::MoveFileExW(aside.c_str(), to.c_str(), 0);  // put the old file back
    return code;
  }
  ::DeleteFileW(aside.c_str());
  return ERROR_SUCCESS;
}

DWORD ReplaceFile(const std::wstring& from, const std::wstring& to) {
  const auto until = std::chrono::steady_clock::now() + kReplaceFor;
  auto pause = std::chrono::milliseconds(5);
  bool posix = true;
  for (;;) {
    DWORD code = ERROR_NOT_SUPPORTED;
    if (posix) {
      code = RenamePosix(from, to);
      if (code == ERROR_SUCCESS) return code;
      posix = IsBriefHold(code);  // otherwise this system or drive lacks it
    }
    if (!posix) {
      if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return ERROR_SUCCESS;
      }
      code = ::GetLastError();
      if (code == ERROR_ACCESS_DENIED && ReplaceMovingAside(from, to) == ERROR_SUCCESS) return ERROR_SUCCESS;
    }
    if (!IsBriefHold(code) || std::chrono::steady_clock::now() >= until) return code;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

}  // namespace

Status WriteFileAtomic(const std::string& path, std::string_view data, const AtomicWriteOptions& options) {
  const std::string_view folder = FolderOf(path);
  if (!folder.empty()) {
    if (auto made = MakeFolders(std::string(folder), options.folder_mode); !made) return made;
  }
  const std::string name = std::string(path.substr(folder.empty() ? 0 : folder.size() + 1));
  const std::string temp = (folder.empty() ? std::string() : std::string(folder) + "/") +
                           (options.temp_name.empty() ? ".tmp-" + name + "-" + RandomSuffix() : options.temp_name);
  auto wide_temp = SystemPath(temp);
  if (!wide_temp) return wide_temp.error();
  auto wide_path = SystemPath(path);
  if (!wide_path) return wide_path.error();

  WindowsHandle file(::CreateFileW(wide_temp->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return WindowsPathError("open", temp, ::GetLastError());
  if (!WriteAll(file.get(), data) || !::FlushFileBuffers(file.get())) {
    const DWORD code = ::GetLastError();
    file.Close();
    ::DeleteFileW(wide_temp->c_str());
    return WindowsPathError("write", temp, code);
  }
  if (!file.Close()) {
    const DWORD code = ::GetLastError();
    ::DeleteFileW(wide_temp->c_str());
    return WindowsPathError("close", temp, code);
  }
  if (const DWORD code = ReplaceFile(*wide_temp, *wide_path); code != ERROR_SUCCESS) {
    ::DeleteFileW(wide_temp->c_str());
    return WindowsPathError("rename", temp + " " + path, code);
  }
  return Ok();
}

Result<std::string> ReadWholeFile(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return wide.error();
  // Shared for writing and deleting, so that reading never stops another
  // writer from replacing the file.
  WindowsHandle file(::CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.ok()) return WindowsPathError("open", path, ::GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return Error(fmt::format("read {}: is a directory", path));
  }
  std::string out;
  out.reserve((static_cast<size_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buf, sizeof buf, &n, nullptr)) {
      return WindowsPathError("read", path, ::GetLastError());
    }
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

}  // namespace kv
