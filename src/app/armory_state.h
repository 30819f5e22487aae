// ArmoryState: what the companion knows from Battle.net about the player's
// characters: the account's character list, the last read of each game
// character (`armory.json` on disk), the characters being read and the
// armory error. Owned by the application core; safe from any thread (one
// lock, held only for copies, small updates and encoding the saved file).
// A sign-out (Clear) is final: reads that began before it store nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_record.h"
#include "base/latest_write.h"
#include "base/result.h"
#include "base/time_text.h"
#include "bnet/records.h"
#include "contract/snapshot_parts.h"

namespace kv::app {

// The last read of one game character.
struct Armory {
  std::string slug;
  std::string region;
  std::optional<bnet::Profile> profile;  // absent when the read failed
  std::vector<bnet::Item> equipment;
  std::optional<contract::Stats> stats;
  bool render = false;  // "render-" + slug is cached
  bool avatar = false;  // "avatar-" + slug is cached
  json::Int fetchedAt = 0;  // Unix seconds when the read started
  std::string error;
};
KV_JSON_FIELDS(Armory,
    json::Field("slug", &Armory::slug),
    json::Field("region", &Armory::region),
    json::Field("profile", &Armory::profile, json::kOmitEmpty),
    json::Field("equipment", &Armory::equipment, json::kOmitEmpty),
    json::Field("stats", &Armory::stats, json::kOmitEmpty),
    json::Field("render", &Armory::render),
    json::Field("avatar", &Armory::avatar),
    json::Field("fetchedAt", &Armory::fetchedAt),
    json::Field("error", &Armory::error, json::kOmitEmpty))

// armory.json: the account's characters and the reads by engine key.
struct ArmoryFile {
  std::vector<bnet::AccountCharacter> account;
  std::map<std::string, std::optional<Armory>> armory;
};
KV_JSON_FIELDS(ArmoryFile,
    json::Field("account", &ArmoryFile::account),
    json::Field("armory", &ArmoryFile::armory))

// The saved file's name in the picture cache's folder.
inline constexpr std::string_view kArmoryFile = "armory.json";

// Records older than this are not loaded at start.
inline constexpr int64_t kArmoryLifeSeconds = 30 * 24 * 3600;

class ArmoryState {
 public:
  // Which sign-in a piece of work belongs to; it stores only while no
  // sign-out came between.
  using Generation = uint64_t;

  explicit ArmoryState(std::function<int64_t()> now_unix);

  // Takes the account list and the records younger than 30 days from the
  // saved file's text. A damaged text leaves the state empty.
  void Load(std::string_view text);

  Generation Current() const;

  std::vector<bnet::AccountCharacter> Account() const;
  // Replaces the account list; false after a sign-out since `generation`.
  bool SetAccount(Generation generation, std::vector<bnet::AccountCharacter> account);

  std::map<std::string, Armory> Records() const;
  std::optional<Armory> Record(const std::string& key) const;
  // Stores a new read of `key`. When it found no profile while the stored
  // record has one under the same slug, the stored record stays and takes
  // only the new error. Returns what is stored now; nothing after a
  // sign-out since `generation`.
  std::optional<Armory> Store(Generation generation, const std::string& key, Armory fresh);

  // Marks `key` as being read; false when it already is.
  bool BeginRead(const std::string& key);
  void EndRead(const std::string& key);
  std::vector<std::string> Reading() const;

  std::string Error() const;
  void SetError(std::string text);

  // Sign-out: empties everything and ends the current generation.
  void Clear();

  // Writes the saved file's text through `write`, unless a sign-out came
  // since `generation`. Concurrent saves write one at a time and a copy
  // older than the one on disk is skipped, so the newest copy wins whole.
  Status Save(Generation generation, const std::function<Status(std::string_view)>& write);

 private:
  // Constant after construction.
  const std::function<int64_t()> now_unix_;

  LatestWrite file_;  // orders the saves

  mutable std::mutex mu_;  // guards the members below
  Generation generation_ = 0;
  std::vector<bnet::AccountCharacter> account_;
  std::map<std::string, Armory> records_;
  std::set<std::string> reading_;
  std::string error_;
};

}  // namespace kv::app
