/*
 * Finds every account's Wayloom.lua file under each flavour's folder and adds each account folder
 * name to the caller's names. It then merges each file's KorvelDB table into one WorldData,
 * filtering private text with those names. Files are handled in flavour order, then glob order.
 */
#include "contribute/account_files.h"

#include <filesystem>
#include <system_error>

#include "base/atomic_file.h"
#include "luav/reader.h"
#include "wow/glob.h"

namespace kv::contribute {

CollectedWorld CollectWorldData(const std::vector<wow::Flavor>& flavors, std::vector<std::string> names) {
  std::vector<std::pair<const wow::Flavor*, std::string>> files;
  for (const wow::Flavor& flavor : flavors) {
    for (std::string& path : wow::Glob(flavor.dir, {"WTF", "Account", "*", "SavedVariables", "Wayloom.lua"})) {
      // .../WTF/Account/<account>/SavedVariables/Wayloom.lua
      const std::filesystem::path account = std::filesystem::path(path).parent_path().parent_path().filename();
      names.push_back(account.string());
      files.emplace_back(&flavor, std::move(path));
    }
  }
  // Built only after every glob has finished, so an account name found under a later flavour is
  // also filtered out of earlier files.
  const PrivateText personal(names);
  auto world = std::make_shared<WorldData>();
  CollectedWorld out;
  for (const auto& [flavor, path] : files) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    // A failed size query skips the file, just as an oversized file is skipped.
    if (error || size > kMaxAccountFileBytes) continue;
    auto bytes = ReadWholeFile(path);
    if (!bytes) continue;
    auto document = luav::ParseFile(std::move(*bytes));
    if (!document) continue;
    const luav::Value db = document->Find("KorvelDB");
    if (!db.is_map()) continue;
    world->Merge(db, personal);
    out.client = flavor->name;
  }
  out.world = std::move(world);
  return out;
}

}  // namespace kv::contribute
