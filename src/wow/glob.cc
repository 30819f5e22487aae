/*
 * Walks the pattern one level at a time from base. A literal level is followed only when an entry
 * of that name exists. A "*" level lists the folder and recurses into each name in sorted order.
 * Each path that gets past the last level is appended to the result.
 */
#include "wow/glob.h"

#include <algorithm>

#include "base/folder_listing.h"
#include "wow/install_files.h"

namespace kv::wow {
namespace {

// `base`/`name` for a clean `base`.
std::string Child(const std::string& base, std::string_view name) {
  std::string path(base);
  // Skipping the slash for the root keeps "/" plus "x" as "/x" rather than "//x".
  if (base != "/") path.push_back('/');
  path.append(name.data(), name.size());
  return path;
}

void Match(const std::string& base, const std::vector<std::string_view>& levels, size_t at,
           std::vector<std::string>& out) {
  if (at == levels.size()) {
    out.push_back(base);
    return;
  }
  if (levels[at] != "*") {
    const std::string next = Child(base, levels[at]);
    // EntryExists does not follow links, so a dangling link still matches a literal level.
    if (EntryExists(next)) Match(next, levels, at + 1, out);
    return;
  }
  std::vector<std::string> names;
  for (const FolderEntry& entry : ListFolder(base).value_or(std::vector<FolderEntry>())) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  for (const auto& name : names) Match(Child(base, name), levels, at + 1, out);
}

}  // namespace

std::vector<std::string> Glob(const std::string& base,
                              const std::vector<std::string_view>& levels) {
  std::vector<std::string> out;
  Match(base, levels, 0, out);
  return out;
}

}  // namespace kv::wow
