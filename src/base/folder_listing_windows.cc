/*
 * Lists and removes folders through the wide Win32 calls, converting program paths with SystemPath
 * and names back with Narrow. RemoveTree walks depth first: RemoveBelow deletes a folder's
 * contents before DeleteEntry removes the folder itself. Each step records only the first failure
 * in one shared Failure, so later entries are still attempted. KindOf decides both the reported
 * kind and whether the walk descends.
 */
#include <windows.h>

#include "base/folder_listing.h"
#include "base/wide_text.h"

namespace kv {
namespace {

FolderEntry::Kind KindOf(DWORD attributes) {
  // Tested first: a link to a folder carries both flags and counts as a link, so RemoveBelow never
  // descends into its target. An entry with neither flag is a file, so kOther never comes from
  // here.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FolderEntry::Kind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FolderEntry::Kind::kFolder;
  return FolderEntry::Kind::kFile;
}

// The first failure of a removal, kept for its error.
struct Failure {
  std::wstring path;
  DWORD code = ERROR_SUCCESS;
  void Note(const std::wstring& at, DWORD error) {
    if (code == ERROR_SUCCESS) path = at, code = error;
  }
};

// Read-only files and folders can be deleted once the flag is off.
void DeleteEntry(const std::wstring& path, DWORD attributes, Failure& failure) {
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  // A link to a folder is a folder entry of its own; removing it leaves its target.
  const bool removed =
      (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
  if (!removed) failure.Note(path, ::GetLastError());
}

void RemoveBelow(const std::wstring& folder, Failure& failure) {
  WIN32_FIND_DATAW found{};
  // The "\\*" pattern matches every entry; FindExInfoBasic skips short names.
  HANDLE search = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
  // A folder that cannot be opened is noted, and the removal goes on with other entries.
  if (search == INVALID_HANDLE_VALUE) return failure.Note(folder, ::GetLastError());
  do {
    const std::wstring name = found.cFileName;
    // continue in a do-while jumps to the condition, so FindNextFileW still advances past "." and
    // "..".
    if (name == L"." || name == L"..") continue;
    const std::wstring path = folder + L"\\" + name;
    // Contents go before the folder, as RemoveDirectoryW only removes an empty folder.
    if (KindOf(found.dwFileAttributes) == FolderEntry::Kind::kFolder) RemoveBelow(path, failure);
    DeleteEntry(path, found.dwFileAttributes, failure);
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

Status RemoveTree(const std::string& path) {
  auto wide = SystemPath(path);
  if (!wide) return wide.error();
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    // Neither the entry nor a folder above it exists, so there is nothing to remove.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return Ok();
    return WindowsPathError("remove", path, code);
  }
  Failure failure;
  if (KindOf(attributes) == FolderEntry::Kind::kFolder) RemoveBelow(*wide, failure);
  DeleteEntry(*wide, attributes, failure);
  // ProgramPath turns the recorded wide path back into the program's spelling for the message.
  if (failure.code != ERROR_SUCCESS) return WindowsPathError("remove", ProgramPath(failure.path), failure.code);
  return Ok();
}

}  // namespace kv
