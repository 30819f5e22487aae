/*
 * Builds a flavour's list of character files and tells whether that list has gone stale. Of stamps
 * the account, realm and character folders first, then lists the files and opens each realm folder
 * once, so that file statuses can be looked up relative to it. It then drops from the watch list
 * the characters that already have the character file. Stale stats every watched folder again and
 * compares each result with its stamp.
 */
#include "wow/character_listing.h"

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "wow/file_path.h"

namespace kv::wow {
namespace {

namespace fs = std::filesystem;

// The sub-folders of `dir` (links followed); none when it cannot be listed.
std::vector<std::string> SubFolders(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return out;
  // A failed step ends the walk, keeping the folders found so far.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code kind_error;
    // Entries whose kind cannot be read are skipped; links to folders count as folders.
    if (it->is_directory(kind_error)) out.push_back(it->path().string());
  }
  return out;
}

}  // namespace

CharacterListing CharacterListing::Of(const Flavor& flavor) {
  CharacterListing listing;
  using Stamp = std::pair<std::string, std::optional<platform::FileStatus>>;
  auto stamp = [](std::string dir) {
    auto status = platform::StatFile(dir);
    return Stamp(std::move(dir), status);
  };
  // Every folder is stamped before the files are listed, so a file that
  // appears in between makes the listing stale rather than lost.
  std::vector<std::pair<Stamp, Stamp>> characters;  // the folder and its SavedVariables
  const std::string accounts = JoinPath(flavor.dir, "WTF/Account");
  listing.watched_.push_back(stamp(accounts));
  for (const std::string& account : SubFolders(accounts)) {
    listing.watched_.push_back(stamp(account));
    for (const std::string& realm : SubFolders(account)) {
      listing.watched_.push_back(stamp(realm));
      for (const std::string& character : SubFolders(realm)) {
        characters.emplace_back(stamp(character), stamp(JoinPath(character, "SavedVariables")));
      }
    }
  }
  listing.files_ = flavor.CharacterFiles();
  std::map<std::string, std::optional<size_t>> realm_index;
  for (const CharacterFile& file : listing.files_) {
    // <realm>/<character>/SavedVariables/<file>
    const std::string realm = DirName(DirName(DirName(file.path)));
    auto [it, added] = realm_index.try_emplace(realm);
    if (added) {
      // A realm that cannot be opened stays none, and its files are then stat'ed by their full
      // path.
      if (auto folder = platform::Folder::Open(realm)) {
        it->second = listing.realms_.size();
        listing.realms_.push_back(std::move(*folder));
      }
    }
    listing.below_realm_.emplace_back(it->second, file.path.substr(realm.size() + 1));
  }
  std::set<std::string> with_file;
  for (const CharacterFile& file : listing.files_) {
    if (BaseName(file.path) == kSavedVariablesFile) with_file.insert(DirName(DirName(file.path)));
  }
  for (auto& [character, saved_variables] : characters) {
    // Walked paths are cleaned to match the cleaned DirName form. Characters that have the file
    // are not watched, so that other saves in their folders do not make the listing stale.
    if (with_file.count(CleanPath(character.first))) continue;
    listing.watched_.push_back(std::move(character));
    listing.watched_.push_back(std::move(saved_variables));
  }
  return listing;
}

std::optional<platform::FileStatus> CharacterListing::FileStatus(size_t index) const {
  const auto& [realm, relative] = below_realm_.at(index);
  if (!realm) return platform::StatFile(files_[index].path);
  return realms_[*realm].Stat(relative);
}

bool CharacterListing::Stale() const {
  for (const auto& [dir, status] : watched_) {
    if (platform::StatFile(dir) != status) return true;
  }
  return false;
}

}  // namespace kv::wow
