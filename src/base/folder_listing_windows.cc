#include <windows.h>

#include "base/folder_listing.h"
#include "base/wide_text.h"

namespace kv {
namespace {

FolderEntry::Kind KindOf(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderEntry::Kind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FolderEntry::Kind::kFolder;
  return FolderEntry::Kind::kFile;
}

// Read-only files and folders can be deleted once the flag is off.
bool DeleteEntry(const std::wstring& path, DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  // A link to a folder is a folder entry of its own; removing it leaves its target.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
}

void RemoveBelow(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    if (KindOf(found.dwFileAttributes) == FolderEntry::Kind::kFolder) RemoveBelow(path);
    DeleteEntry(path, found.dwFileAttributes);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

}  // namespace

Result<std::vector<FolderEntry>> ListFolder(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return wide.error();
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW((*wide + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return WindowsPathError("open", path, ::GetLastError());
  std::vector<FolderEntry> entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({Narrow(name), KindOf(found.dwFileAttributes)});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

void RemoveTree(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (KindOf(attributes) == FolderEntry::Kind::kFolder) RemoveBelow(*wide);
  DeleteEntry(*wide, attributes);
}

}  // namespace kv
