/*
 * The std::filesystem form of listing and removal, reporting errors as values rather than
 * exceptions.
 */
#include "base/folder_listing.h"

#include <filesystem>

#include <fmt/format.h>

namespace kv {

Result<std::vector<FolderEntry>> ListFolder(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return Error(ec.message());
  std::vector<FolderEntry> entries;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code kind_ec;
    // symlink_status does not follow links, and on failure its type is none, which leaves the
    // entry kOther.
    const fs::file_type type = it->symlink_status(kind_ec).type();
    FolderEntry entry{it->path().filename().string()};
    if (type == fs::file_type::regular) entry.kind = FolderEntry::Kind::kFile;
    if (type == fs::file_type::directory) entry.kind = FolderEntry::Kind::kFolder;
    if (type == fs::file_type::symlink) entry.kind = FolderEntry::Kind::kLink;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Status RemoveTree(const std::string& path) {
  std::error_code ec;
  // remove_all reports no error when nothing is at path, so that case is Ok.
  std::filesystem::remove_all(path, ec);
  if (ec) return Error(fmt::format("remove {}: {}", path, ec.message()));
  return Ok();
}

}  // namespace kv
