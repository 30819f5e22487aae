/*
 * Windows versions of the install's file-system calls. Each path is converted with SystemPath
 * first, and a failed conversion becomes nothing or that conversion's error. LookAt reads
 * attributes directly for kKeep but opens the entry to follow links otherwise, and FromAttributes
 * turns either result into EntryFacts. RenameEntry retries moves refused by a sharing or access
 * error, with pauses doubling from 5 ms up to at most 100 ms, until 2 seconds have passed.
 */
#include <windows.h>

#include <chrono>
#include <thread>

#include "base/folders.h"
#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "base/windows_time.h"
#include "wow/install_files.h"

namespace kv::wow {
namespace {

EntryFacts FromAttributes(DWORD attributes, const FILETIME& written) {
  EntryFacts facts;
  const bool link = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  // A reparse point counts as neither folder nor regular file, which is how a link kept as an
  // entry of its own appears.
  facts.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) && !link;
  facts.regular_file = !(attributes & FILE_ATTRIBUTE_DIRECTORY) && !link;
  facts.modified = FromFileTime(written);
  // Only the read-only attribute shapes the mode: 0444 when set, else 0644.
  facts.mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0644;
  return facts;
}

// The game, a virus scanner or an indexer holding a file inside the folder.
bool IsBriefHold(DWORD code) { return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION; }
constexpr auto kRenameFor = std::chrono::seconds(2);

}  // namespace

std::optional<EntryFacts> LookAt(const std::string& path, Links links) {
  auto wide = SystemPath(path);
  if (!wide) return std::nullopt;
  if (links == Links::kKeep) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Without opening the entry, the attributes are those of a link itself, not its target.
    if (!::GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return FromAttributes(data.dwFileAttributes, data.ftLastWriteTime);
  }
  // Opening follows links; no access right is needed to read the facts.
  WindowsHandle entry(::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!entry.ok()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(entry.get(), &info)) return std::nullopt;
  // The handle is on the link's target, so the reparse bit is cleared to let a linked-in folder
  // count as a folder.
  return FromAttributes(info.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_REPARSE_POINT}, info.ftLastWriteTime);
}

// Windows folders take their access rights from their parent.
Status MakeFolderTree(const std::string& path) { return MakeFolders(path, 0755); }

Result<bool> MakeNewFolder(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return wide.error();
  if (::CreateDirectoryW(wide->c_str(), nullptr)) return true;
  const DWORD code = ::GetLastError();
  if (code == ERROR_ALREADY_EXISTS) return false;
  return WindowsPathError("mkdir", path, code);
}

Status WriteNewFile(const std::string& path, std::string_view data) {
  auto wide = SystemPath(path);
  if (!wide) return wide.error();
  // CREATE_NEW fails when the file already exists; the share flags leave out writing, so no other
  // handle may write while this one is open.
  WindowsHandle file(::CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) return WindowsPathError("open", path, ::GetLastError());
  while (!data.empty()) {
    // WriteFile takes a 32-bit length, so data goes out in chunks of at most 1 << 30 bytes.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file.get(), data.data(), chunk, &written, nullptr)) {
      return WindowsPathError("write", path, ::GetLastError());
    }
    // A partial write advances by the count written and loops on the rest.
    data.remove_prefix(written);
  }
  if (!::FlushFileBuffers(file.get())) return WindowsPathError("sync", path, ::GetLastError());
  if (!file.Close()) return WindowsPathError("close", path, ::GetLastError());
  return Ok();
}

// Windows renames a folder only while no one holds a file inside it without
// allowing deletes; such holds are brief unless the game itself has it.
Status RenameEntry(const std::string& from, const std::string& to) {
  auto wide_from = SystemPath(from);
  if (!wide_from) return wide_from.error();
  auto wide_to = SystemPath(to);
  if (!wide_to) return wide_to.error();
  // The deadline is taken from the steady clock, so changes to the wall clock neither cut short
  // nor stretch the retries.
  const auto until = std::chrono::steady_clock::now() + kRenameFor;
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    if (::MoveFileExW(wide_from->c_str(), wide_to->c_str(), MOVEFILE_WRITE_THROUGH)) return Ok();
    const DWORD code = ::GetLastError();
    // Any other error, or a hold still there at the deadline, returns the last code.
    if (!IsBriefHold(code) || std::chrono::steady_clock::now() >= until) {
      return WindowsPathError("rename", from + " " + to, code);
    }
    std::this_thread::sleep_for(pause);
    // The pauses run 5, 10, 20, 40, 80, then 100 ms each, so the sleeps alone leave room for about
    // 24 attempts in 2 seconds.
    pause = std::min(pause * 2, std::chrono::milliseconds(100));
  }
}

}  // namespace kv::wow
