#include "wow/candidates.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "base/folder_listing.h"
#include "base/fs_path.h"
#include "wow/file_path.h"
#include "wow/install_files.h"

namespace kv::wow {
namespace {

namespace fs = std::filesystem;

bool IsDir(const std::string& path) {
  const auto facts = LookAt(path, Links::kFollow);
  return facts && facts->folder;
}

// Entry names of a folder, sorted; empty when it cannot be listed. An entry
// that cannot be read ends the listing with what was read so far.
std::vector<std::string> SortedNames(const std::string& dir) {
  std::vector<std::string> names;
  for (FolderEntry& entry : ListFolder(dir).value_or(std::vector<FolderEntry>())) names.push_back(std::move(entry.name));
  std::sort(names.begin(), names.end());
  return names;
}

// The path with links resolved, used to tell whether two spellings name the
// same folder; the cleaned path when it cannot be resolved.
std::string Identity(const std::string& path) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(FsPath(path), ec);
  return ec ? CleanPath(path) : Utf8Path(canonical);
}

bool IsPrefix(const std::string& dir) { return IsDir(JoinPath(dir, "drive_c")); }

class PrefixList {
 public:
  void Add(const std::string& dir) {
    if (!IsPrefix(dir)) return;
    if (seen_.insert(Identity(dir)).second) prefixes_.push_back(CleanPath(dir));
  }
  // Each folder below `parent` that is a prefix, or, for Lutris, holds one
  // directly below it.
  void AddChildren(const std::string& parent, bool look_one_deeper) {
    for (const auto& name : SortedNames(parent)) {
      const std::string dir = JoinPath(parent, name);
      if (IsPrefix(dir)) {
        Add(dir);
      } else if (look_one_deeper && IsDir(dir)) {
        for (const auto& inner : SortedNames(dir)) Add(JoinPath(dir, inner));
      }
    }
  }
  void AddProton(const std::string& steam) {
    const std::string compat = JoinPath(steam, "steamapps/compatdata");
    for (const auto& id : SortedNames(compat)) Add(JoinPath(JoinPath(compat, id), "pfx"));
  }
  std::vector<std::string> Take() { return std::move(prefixes_); }

 private:
  std::vector<std::string> prefixes_;
  std::set<std::string> seen_;
};

bool IsDriveName(std::string_view name) {
  return name.size() == 2 && name[1] == ':' &&
         ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

// Folders below `base` whose names match the slash-separated `relative`
// without regard to letter case. Listings are kept in `listings` since the
// six names share their first elements.
void MatchFolded(const std::string& base, std::string_view relative,
                 std::map<std::string, std::vector<std::string>>& listings,
                 std::vector<std::string>& out) {
  if (relative.empty()) {
    out.push_back(base);
    return;
  }
  const size_t slash = relative.find('/');
  const std::string_view head = relative.substr(0, slash);
  const std::string_view rest =
      slash == std::string_view::npos ? std::string_view() : relative.substr(slash + 1);
  auto [it, inserted] = listings.try_emplace(base);
  if (inserted) it->second = SortedNames(base);
  // Copy: the recursion may add listings and move the map's nodes' contents.
  const std::vector<std::string> names = it->second;
  for (const auto& name : names) {
    if (!EqualFoldAscii(name, head)) continue;
    const std::string dir = JoinPath(base, name);
    if (IsDir(dir)) MatchFolded(dir, rest, listings, out);
  }
}

}  // namespace

std::vector<std::string> WinePrefixes(const std::string& home) {
  PrefixList list;
  list.Add(JoinPath(home, ".wine"));
  list.AddChildren(JoinPath(home, "Games"), /*look_one_deeper=*/true);
  list.AddChildren(JoinPath(home, ".local/share/bottles/bottles"), false);
  list.AddChildren(JoinPath(home, ".var/app/com.usebottles.bottles/data/bottles/bottles"), false);
  list.AddProton(JoinPath(home, ".steam/steam"));
  list.AddProton(JoinPath(home, ".local/share/Steam"));
  list.AddProton(JoinPath(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"));
  return list.Take();
}

std::vector<std::string> PrefixDrives(const std::string& prefix) {
  std::vector<std::string> drives;
  std::set<std::string> seen;
  const auto add = [&](const std::string& dir) {
    if (IsDir(dir) && seen.insert(Identity(dir)).second) drives.push_back(dir);
  };
  add(JoinPath(prefix, "drive_c"));
  const std::string devices = JoinPath(prefix, "dosdevices");
  std::vector<std::string> letters;
  for (const auto& name : SortedNames(devices)) {
    if (IsDriveName(name)) letters.push_back(name);
  }
  std::sort(letters.begin(), letters.end(), [](const std::string& a, const std::string& b) {
    return LowerAscii(a) < LowerAscii(b);
  });
  for (const auto& letter : letters) add(JoinPath(devices, letter));
  return drives;
}

std::vector<std::string> CandidateRoots(const std::string& home) {
  std::vector<std::string> roots;
  std::set<std::string> seen_drives;
  for (const auto& prefix : WinePrefixes(home)) {
    for (const auto& drive : PrefixDrives(prefix)) {
      // Every prefix maps z: to "/"; look at each real folder once.
      if (!seen_drives.insert(Identity(drive)).second) continue;
      std::map<std::string, std::vector<std::string>> listings;
      for (std::string_view folder : kInstallFolders) {
        MatchFolded(drive, folder, listings, roots);
      }
    }
  }
  return roots;
}

}  // namespace kv::wow
