// Snapshot: everything the addon saved about one character, read from the
// global KorvelSync of the character's saved-variables file, and ReadSnapshot,
// which reads it. A Snapshot is a plain value; ReadSnapshot is a pure
// function, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/json_record.h"
#include "base/result.h"
#include "contract/lenient.h"
#include "contract/snapshot_parts.h"

namespace kv::contract {

// The contract number this program speaks, in both directions.
inline constexpr json::Int kContract = 1;

struct Snapshot {
  json::Int contract = 0;
  std::string addon;  // addon version
  json::Int seq = 0;  // save counter, one more on every save
  // The seq of the last save that asked for advice ("sync" or "ask").
  json::Int requestSeq = 0;
  std::string reason;    // "auto", "sync", "ask" or "load"
  std::string question;  // only with reason "ask"
  int64_t savedAt = 0;   // seconds since 1970
  Character character;
  std::string mode;  // "leveling", "farming" or "off"
  Location location;
  std::vector<Quest> quests;
  std::vector<Pickup> pickups;
  Plan plan;
  std::vector<GearItem> gear;
  std::vector<Upgrade> upgrades;
  std::optional<Bags> bags;
  std::optional<Farm> farm;
  std::optional<Auction> auction;
  std::optional<Kills> kills;
  std::optional<Stats> stats;
  std::vector<QuestReward> questRewards;
  std::optional<Session> session;
  std::optional<Endgame> endgame;
  std::optional<MountGoal> mountGoal;
  LenientList<Notable> notable;
  json::Int seenInbox = 0;  // the basedOnSeq of the advice seen in game
  LenientList<WeekDay> weekLog;
  std::optional<IssueNote> issue;
  std::vector<std::string> problems;  // parts the addon could not read
  std::optional<SinceSave> sinceSave;
};
KV_JSON_FIELDS(Snapshot,
    json::Field("contract", &Snapshot::contract),
    json::Field("addon", &Snapshot::addon, json::kOmitEmpty),
    json::Field("seq", &Snapshot::seq),
    json::Field("requestSeq", &Snapshot::requestSeq),
    json::Field("reason", &Snapshot::reason),
    json::Field("question", &Snapshot::question, json::kOmitEmpty),
    json::Field("savedAt", &Snapshot::savedAt),
    json::Field("character", &Snapshot::character),
    json::Field("mode", &Snapshot::mode, json::kOmitEmpty),
    json::Field("location", &Snapshot::location),
    json::Field("quests", &Snapshot::quests, json::kOmitEmpty),
    json::Field("pickups", &Snapshot::pickups, json::kOmitEmpty),
    json::Field("plan", &Snapshot::plan),
    json::Field("gear", &Snapshot::gear, json::kOmitEmpty),
    json::Field("upgrades", &Snapshot::upgrades, json::kOmitEmpty),
    json::Field("bags", &Snapshot::bags, json::kOmitEmpty),
    json::Field("farm", &Snapshot::farm, json::kOmitEmpty),
    json::Field("auction", &Snapshot::auction, json::kOmitEmpty),
    json::Field("kills", &Snapshot::kills, json::kOmitEmpty),
    json::Field("stats", &Snapshot::stats, json::kOmitEmpty),
    json::Field("questRewards", &Snapshot::questRewards, json::kOmitEmpty),
    json::Field("session", &Snapshot::session, json::kOmitEmpty),
    json::Field("endgame", &Snapshot::endgame, json::kOmitEmpty),
    json::Field("mountGoal", &Snapshot::mountGoal, json::kOmitEmpty),
    json::Field("notable", &Snapshot::notable, json::kOmitEmpty),
    json::Field("seenInbox", &Snapshot::seenInbox, json::kOmitEmpty),
    json::Field("weekLog", &Snapshot::weekLog, json::kOmitEmpty),
    json::Field("issue", &Snapshot::issue, json::kOmitEmpty),
    json::Field("problems", &Snapshot::problems, json::kOmitEmpty),
    json::Field("sinceSave", &Snapshot::sinceSave, json::kOmitEmpty))

// The file holds no KorvelSync (or only nil or an empty table): the
// character has not saved a snapshot yet, which is not a problem.
extern const Sentinel kNoSnapshot;

// Reads a saved-variables file's bytes into the Snapshot in its KorvelSync.
// Fails with the Lua reader's error, kNoSnapshot, "KorvelSync is not a
// table: ...", a contract error (Error::ContractGot() gives the addon's
// number) or "KorvelSync: ..." when a field has the wrong kind. Keeps at
// most 25 quests of 6 objectives each, 15 pickups, 8 plan steps and 240
// characters of the question; entries past those are not read at all.
Result<Snapshot> ReadSnapshot(std::string bytes);

}  // namespace kv::contract
