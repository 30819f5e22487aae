// Report: the anonymous usage report sent with the player's consent: world
// data the addon collected, a summary of each character without names, and
// how the app is used. The records are plain values; the functions are pure
// and safe from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "contract/inbox.h"
#include "contract/snapshot.h"
#include "contribute/world_data.h"

namespace kv::contribute {

// The version of the list of shared fields; consent to an older list sends
// nothing until the player is asked again.
inline constexpr json::Int kConsentVersion = 2;
inline constexpr json::Int kSchema = 2;

struct TalentPickReport {
  std::string name;
  json::Int rank = 0;
};
KV_JSON_FIELDS(TalentPickReport, json::Field("name", &TalentPickReport::name),
               json::Field("rank", &TalentPickReport::rank))

struct TalentsReport {
  json::Int unspent = 0;
  std::map<std::string, json::Int> trees;
  std::vector<TalentPickReport> picks;
};
KV_JSON_FIELDS(TalentsReport,
    json::Field("unspent", &TalentsReport::unspent, json::kOmitEmpty),
    json::Field("trees", &TalentsReport::trees, json::kOmitEmpty),
    json::Field("picks", &TalentsReport::picks, json::kOmitEmpty))

struct LocationReport {
  json::Int mapID = 0;
  std::string zone;
  std::string subzone;
  double x = 0;
  double y = 0;
};
KV_JSON_FIELDS(LocationReport,
    json::Field("mapID", &LocationReport::mapID, json::kOmitEmpty),
    json::Field("zone", &LocationReport::zone, json::kOmitEmpty),
    json::Field("subzone", &LocationReport::subzone, json::kOmitEmpty),
    json::Field("x", &LocationReport::x, json::kOmitEmpty),
    json::Field("y", &LocationReport::y, json::kOmitEmpty))

// One quest of the log, without its title.
struct QuestReport {
  json::Int id = 0;
  json::Int level = 0;
  bool elite = false;
  bool dungeon = false;
  bool complete = false;
  bool failed = false;
  int64_t xp = 0;
  json::Int mapID = 0;
  json::Int have = 0;  // summed over its objectives
  json::Int need = 0;
};
KV_JSON_FIELDS(QuestReport,
    json::Field("id", &QuestReport::id),
    json::Field("level", &QuestReport::level, json::kOmitEmpty),
    json::Field("elite", &QuestReport::elite, json::kOmitEmpty),
    json::Field("dungeon", &QuestReport::dungeon, json::kOmitEmpty),
    json::Field("complete", &QuestReport::complete, json::kOmitEmpty),
    json::Field("failed", &QuestReport::failed, json::kOmitEmpty),
    json::Field("xp", &QuestReport::xp, json::kOmitEmpty),
    json::Field("mapID", &QuestReport::mapID, json::kOmitEmpty),
    json::Field("have", &QuestReport::have, json::kOmitEmpty),
    json::Field("need", &QuestReport::need, json::kOmitEmpty))

struct PaceReport {
  int64_t xpPerHour = 0;
  double sessionXPPerHour = 0;
  std::string hub;
  std::string hubZone;
  json::Int hubMin = 0;
  json::Int hubMax = 0;
};
KV_JSON_FIELDS(PaceReport,
    json::Field("xpPerHour", &PaceReport::xpPerHour, json::kOmitEmpty),
    json::Field("sessionXPPerHour", &PaceReport::sessionXPPerHour, json::kOmitEmpty),
    json::Field("hub", &PaceReport::hub, json::kOmitEmpty),
    json::Field("hubZone", &PaceReport::hubZone, json::kOmitEmpty),
    json::Field("hubMin", &PaceReport::hubMin, json::kOmitEmpty),
    json::Field("hubMax", &PaceReport::hubMax, json::kOmitEmpty))

// One equipped item, without its name.
struct GearReport {
  json::Int slot = 0;
  json::Int itemID = 0;
  std::optional<json::Int> quality;
  int64_t itemLevel = 0;
  double score = 0;
};
KV_JSON_FIELDS(GearReport,
    json::Field("slot", &GearReport::slot),
    json::Field("itemID", &GearReport::itemID),
    json::Field("quality", &GearReport::quality, json::kOmitEmpty),
    json::Field("itemLevel", &GearReport::itemLevel, json::kOmitEmpty),
    json::Field("score", &GearReport::score, json::kOmitEmpty))

struct AdviceReport {
  std::string status;  // "ok" or "error"
  json::Int seconds = 0;
};
KV_JSON_FIELDS(AdviceReport, json::Field("status", &AdviceReport::status),
               json::Field("seconds", &AdviceReport::seconds))

// One character, named only by CharacterID. Only what the consent list
// names: no group, mode or save time.
struct Character {
  std::string id;
  std::string class_;
  std::string race;
  std::string faction;
  json::Int level = 0;
  int64_t xp = 0;
  int64_t xpMax = 0;
  int64_t rested = 0;
  int64_t money = 0;
  std::string spec;
  std::optional<TalentsReport> talents;
  std::map<std::string, json::Int> professions;
  bool hasMount = false;
  std::optional<LocationReport> location;
  std::vector<QuestReport> quests;
  std::optional<PaceReport> pace;
  std::vector<GearReport> gear;
  std::optional<contract::Stats> stats;
  std::optional<contract::KillSession> session;
  json::Int bagsFree = 0;
  std::optional<AdviceReport> advice;
};
KV_JSON_FIELDS(Character,
    json::Field("id", &Character::id, json::kOmitEmpty),
    json::Field("class", &Character::class_, json::kOmitEmpty),
    json::Field("race", &Character::race, json::kOmitEmpty),
    json::Field("faction", &Character::faction, json::kOmitEmpty),
    json::Field("level", &Character::level, json::kOmitEmpty),
    json::Field("xp", &Character::xp, json::kOmitEmpty),
    json::Field("xpMax", &Character::xpMax, json::kOmitEmpty),
    json::Field("rested", &Character::rested, json::kOmitEmpty),
    json::Field("money", &Character::money, json::kOmitEmpty),
    json::Field("spec", &Character::spec, json::kOmitEmpty),
    json::Field("talents", &Character::talents, json::kOmitEmpty),
    json::Field("professions", &Character::professions, json::kOmitEmpty),
    json::Field("hasMount", &Character::hasMount, json::kOmitEmpty),
    json::Field("location", &Character::location, json::kOmitEmpty),
    json::Field("quests", &Character::quests, json::kOmitEmpty),
    json::Field("pace", &Character::pace, json::kOmitEmpty),
    json::Field("gear", &Character::gear, json::kOmitEmpty),
    json::Field("stats", &Character::stats, json::kOmitEmpty),
    json::Field("session", &Character::session, json::kOmitEmpty),
    json::Field("bagsFree", &Character::bagsFree, json::kOmitEmpty),
    json::Field("advice", &Character::advice, json::kOmitEmpty))

struct Usage {
  std::string os;
  std::string arch;
  std::string model;
  std::string speed;
  bool autoAdvice = false;
  bool phone = false;
  bool battlenet = false;
  bool apiKey = false;
};
KV_JSON_FIELDS(Usage,
    json::Field("os", &Usage::os),
    json::Field("arch", &Usage::arch),
    json::Field("model", &Usage::model),
    json::Field("speed", &Usage::speed),
    json::Field("autoAdvice", &Usage::autoAdvice, json::kOmitEmpty),
    json::Field("phone", &Usage::phone, json::kOmitEmpty),
    json::Field("battlenet", &Usage::battlenet, json::kOmitEmpty),
    json::Field("apiKey", &Usage::apiKey, json::kOmitEmpty))

struct Report {
  json::Int schema = kSchema;
  std::string install;
  std::string app;
  std::string addon;
  std::string client;
  std::string received;  // never set here
  std::vector<Character> characters;
  Usage usage;
  // Written after `usage` by Encode; shared, so that copies stay cheap.
  std::shared_ptr<const WorldData> world;
};
KV_JSON_FIELDS(Report,
    json::Field("schema", &Report::schema),
    json::Field("install", &Report::install),
    json::Field("app", &Report::app),
    json::Field("addon", &Report::addon, json::kOmitEmpty),
    json::Field("client", &Report::client, json::kOmitEmpty),
    json::Field("received", &Report::received, json::kOmitEmpty),
    json::Field("characters", &Report::characters, json::kOmitEmpty),
    json::Field("usage", &Report::usage))

// A character's id in reports: the first 8 bytes of HMAC-SHA-256 under the
// installation's local secret (never sent) of install "|" key, as 16
// lower-case hexadecimal characters. Without the secret, trying names
// against the install id reveals nothing.
std::string CharacterID(std::string_view secret, std::string_view install, std::string_view key);

// The character's summary; `inbox` may be null.
Character FromSnapshot(std::string_view secret, std::string_view install, const contract::Snapshot& snapshot,
                       const contract::Inbox* inbox);

struct Encoded {
  std::string body;  // the report as sent, before compression
  std::string hash;  // SHA-256 hex of the content without install id and character order
};
Encoded Encode(const Report& report);

}  // namespace kv::contribute
