// The records inside a Snapshot: everything the addon saves about one
// character, each record declared once with its JSON keys (the addon's own
// names) in the order the dashboard writes them. Plain values; safe to share
// read-only between threads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "contract/lenient.h"

namespace kv::contract {

// ---- where the character is ----

// A point for the route map: continent and world yards (x grows north, y
// grows west), rounded to whole yards.
struct WorldPoint {
  // Continent number. c, x and y are the WorldPoint keys without kOmitEmpty, so a point on
  // continent 0 or at yard 0 still lists all three.
  json::Int c = 0;
  // Kept as a double even though the addon rounds to whole yards, so a fraction in the file is
  // read and written back unchanged rather than cut off.
  double x = 0;
  double y = 0;
  // Marked kOmitEmpty together with zone, so 0 here stands for "no map id given" and not for a
  // real map.
  json::Int mapID = 0;
  std::string zone;
};
// The order of these Field entries is the order the keys are written. The golden test compares
// whole encoded texts exactly, so moving or renaming an entry here changes filled_snapshot.json.
// WorldPoint is also used by Location::world, PlanStep::at and Notable::at, so one change here
// shows in all three places.
KV_JSON_FIELDS(WorldPoint,
    json::Field("c", &WorldPoint::c),
    json::Field("x", &WorldPoint::x),
    json::Field("y", &WorldPoint::y),
    json::Field("mapID", &WorldPoint::mapID, json::kOmitEmpty),
    json::Field("zone", &WorldPoint::zone, json::kOmitEmpty))

struct Location {
  // Every Location key is marked kOmitEmpty, unlike WorldPoint, where c, x and y are always
  // listed.
  json::Int mapID = 0;
  std::string zone;
  std::string subzone;
  // These x and y are fractions of the zone map, while world holds yards. The two scales do not
  // mix: 0.5 here is mid-zone, but 0.5 in world is half a yard.
  double x = 0;  // position on the zone map, 0 to 1
  double y = 0;
  // An optional keeps "no world point sent" apart from a point that really lies at continent 0,
  // yard 0,0.
  std::optional<WorldPoint> world;
};
KV_JSON_FIELDS(Location,
    json::Field("mapID", &Location::mapID, json::kOmitEmpty),
    json::Field("zone", &Location::zone, json::kOmitEmpty),
    json::Field("subzone", &Location::subzone, json::kOmitEmpty),
    json::Field("x", &Location::x, json::kOmitEmpty),
    json::Field("y", &Location::y, json::kOmitEmpty),
    json::Field("world", &Location::world, json::kOmitEmpty))

// ---- who is playing ----

struct TalentTree {
  std::string name;
  // Neither TalentTree key is marked kOmitEmpty, so a tree with 0 points is still written with its
  // name.
  json::Int points = 0;
};
KV_JSON_FIELDS(TalentTree,
    json::Field("name", &TalentTree::name),
    json::Field("points", &TalentTree::points))

struct TalentPick {
  LenientText tree;  // a tree name, or its number from older addons
  std::string name;
  // rank has no kOmitEmpty but max has it, so a pick at rank 0 still shows its rank, while an
  // unknown max of 0 is left out.
  json::Int rank = 0;
  json::Int max = 0;
};
KV_JSON_FIELDS(TalentPick,
    json::Field("tree", &TalentPick::tree, json::kOmitEmpty),
    json::Field("name", &TalentPick::name),
    json::Field("rank", &TalentPick::rank),
    json::Field("max", &TalentPick::max, json::kOmitEmpty))

struct Talents {
  std::string system;
  json::Int unspent = 0;
  // Neither talents list has an entry in kSnapshotLimits, so every tree and pick the addon saved
  // is converted.
  std::vector<TalentTree> trees;
  std::vector<TalentPick> picks;
  std::string next;
};
KV_JSON_FIELDS(Talents,
    json::Field("system", &Talents::system, json::kOmitEmpty),
    json::Field("unspent", &Talents::unspent, json::kOmitEmpty),
    json::Field("trees", &Talents::trees, json::kOmitEmpty),
    json::Field("picks", &Talents::picks, json::kOmitEmpty),
    json::Field("next", &Talents::next, json::kOmitEmpty))

struct Character {
  std::string key;  // "Name-Realm", the key both sides use
  std::string name;
  std::string realm;
  json::Int level = 0;
  // Called class_ because class is a C++ keyword. The JSON key stays "class", as the Field list
  // below shows.
  std::string class_;
  std::string race;
  std::string faction;
  // xp, xpMax and money carry no kOmitEmpty, so they are written even at 0, while rested is left
  // out when empty. The test fills LenientInt through its .value member.
  LenientInt xp;
  LenientInt xpMax;
  LenientInt rested;
  LenientInt money;  // copper
  bool inGroup = false;
  std::string spec;
  std::optional<Talents> talents;
  // Maps a profession name to a number. std::map keeps the names sorted, so any pass over it sees
  // them in that order, whatever order the addon saved them in.
  std::map<std::string, json::Int> professions;
  bool hasMount = false;
};
// key, name, level, xp, xpMax and money are the Character keys without kOmitEmpty. Every other key
// may be missing from the written text.
KV_JSON_FIELDS(Character,
    json::Field("key", &Character::key),
    json::Field("name", &Character::name),
    json::Field("realm", &Character::realm, json::kOmitEmpty),
    json::Field("level", &Character::level),
    json::Field("class", &Character::class_, json::kOmitEmpty),
    json::Field("race", &Character::race, json::kOmitEmpty),
    json::Field("faction", &Character::faction, json::kOmitEmpty),
    json::Field("xp", &Character::xp),
    json::Field("xpMax", &Character::xpMax),
    json::Field("rested", &Character::rested, json::kOmitEmpty),
    json::Field("money", &Character::money),
    json::Field("inGroup", &Character::inGroup, json::kOmitEmpty),
    json::Field("spec", &Character::spec, json::kOmitEmpty),
    json::Field("talents", &Character::talents, json::kOmitEmpty),
    json::Field("professions", &Character::professions, json::kOmitEmpty),
    json::Field("hasMount", &Character::hasMount, json::kOmitEmpty))

// ---- quest log and pickups ----

struct Objective {
  std::string text;
  // have and need are always written, and done only when true. An objective at 3 of 8 is written
  // as have 3, need 8, with no done key.
  json::Int have = 0;
  json::Int need = 0;
  bool done = false;
};
KV_JSON_FIELDS(Objective,
    json::Field("text", &Objective::text),
    json::Field("have", &Objective::have),
    json::Field("need", &Objective::need),
    json::Field("done", &Objective::done, json::kOmitEmpty))

struct Quest {
  // id, title and level are always written. The flags and counts after them are kOmitEmpty and
  // drop out at false or 0.
  json::Int id = 0;
  std::string title;
  json::Int level = 0;
  bool elite = false;
  bool dungeon = false;
  json::Int group = 0;  // suggested group size
  bool complete = false;
  bool failed = false;
  // A LenientInt, like the xp fields on Character, where the plain counters beside it are
  // json::Int.
  LenientInt xp;
  json::Int mapID = 0;
  bool located = false;
  // ReadSnapshot keeps at most 6 of these per quest (kQuestLimits, nested under the 25-quest
  // limit). A quest with 9 objectives arrives with its first 6, and the other 3 are never
  // converted.
  std::vector<Objective> objectives;
};
KV_JSON_FIELDS(Quest,
    json::Field("id", &Quest::id),
    json::Field("title", &Quest::title),
    json::Field("level", &Quest::level),
    json::Field("elite", &Quest::elite, json::kOmitEmpty),
    json::Field("dungeon", &Quest::dungeon, json::kOmitEmpty),
    json::Field("group", &Quest::group, json::kOmitEmpty),
    json::Field("complete", &Quest::complete, json::kOmitEmpty),
    json::Field("failed", &Quest::failed, json::kOmitEmpty),
    json::Field("xp", &Quest::xp, json::kOmitEmpty),
    json::Field("mapID", &Quest::mapID, json::kOmitEmpty),
    json::Field("located", &Quest::located, json::kOmitEmpty),
    json::Field("objectives", &Quest::objectives, json::kOmitEmpty))

// A quest to pick up next.
struct Pickup {
  // Snapshot::pickups keeps at most 15 of these, because kSnapshotLimits stops converting after
  // that count.
  json::Int id = 0;
  std::string title;
  // Unlike Quest::level, this level is marked kOmitEmpty, so a pickup with level 0 writes no level
  // key.
  json::Int level = 0;
  bool elite = false;
  bool dungeon = false;
  std::string giver;
  json::Int mapID = 0;
};
KV_JSON_FIELDS(Pickup,
    json::Field("id", &Pickup::id),
    json::Field("title", &Pickup::title),
    json::Field("level", &Pickup::level, json::kOmitEmpty),
    json::Field("elite", &Pickup::elite, json::kOmitEmpty),
    json::Field("dungeon", &Pickup::dungeon, json::kOmitEmpty),
    json::Field("giver", &Pickup::giver, json::kOmitEmpty),
    json::Field("mapID", &Pickup::mapID, json::kOmitEmpty))

// ---- the addon's route plan ----

struct PlanStep {
  // kind and text are always written, and detail and at only when set. PlanStep serves both
  // Plan::steps and Farm::steps.
  std::string kind;
  std::string text;
  std::string detail;
  // An optional WorldPoint, so a step with no place writes no at key at all.
  std::optional<WorldPoint> at;
};
KV_JSON_FIELDS(PlanStep,
    json::Field("kind", &PlanStep::kind),
    json::Field("text", &PlanStep::text),
    json::Field("detail", &PlanStep::detail, json::kOmitEmpty),
    json::Field("at", &PlanStep::at, json::kOmitEmpty))

// The questing hub the plan is built around.
struct Hub {
  std::string name;
  std::string zone;
  json::Int minLevel = 0;
  json::Int maxLevel = 0;
  // Written only when true, like the other bool fields marked kOmitEmpty.
  bool stay = false;
  std::string reason;
};
KV_JSON_FIELDS(Hub,
    json::Field("name", &Hub::name),
    json::Field("zone", &Hub::zone, json::kOmitEmpty),
    json::Field("minLevel", &Hub::minLevel, json::kOmitEmpty),
    json::Field("maxLevel", &Hub::maxLevel, json::kOmitEmpty),
    json::Field("stay", &Hub::stay, json::kOmitEmpty),
    json::Field("reason", &Hub::reason, json::kOmitEmpty))

struct Plan {
  // Capped at 8 by kPlanLimits in ReadSnapshot. A saved plan of 12 steps is read as its first 8.
  std::vector<PlanStep> steps;
  LenientInt xpPerHour;
  // A plain double next to the LenientInt xpPerHour. The two rate fields are read in different
  // ways.
  double sessionXPPerHour = 0;
  std::optional<Hub> hub;
};
KV_JSON_FIELDS(Plan,
    json::Field("steps", &Plan::steps, json::kOmitEmpty),
    json::Field("xpPerHour", &Plan::xpPerHour, json::kOmitEmpty),
    json::Field("sessionXPPerHour", &Plan::sessionXPPerHour, json::kOmitEmpty),
    json::Field("hub", &Plan::hub, json::kOmitEmpty))

// ---- gear and bags ----

struct GearItem {
  // slot is the only GearItem key without kOmitEmpty. A gear entry with nothing else known is
  // written as just its slot.
  json::Int slot = 0;
  json::Int itemID = 0;
  std::string name;
  std::optional<json::Int> quality;  // 0 is a real quality (poor)
  json::Int minLevel = 0;
  LenientInt itemLevel;
  std::string equipLoc;
  std::string subType;
  json::Int icon = 0;
  // Maps a stat name to its value. No set of names is fixed here, so any name the addon sends is
  // kept.
  std::map<std::string, double> stats;
  double score = 0;
  LenientInt sell;
};
KV_JSON_FIELDS(GearItem,
    json::Field("slot", &GearItem::slot),
    json::Field("itemID", &GearItem::itemID, json::kOmitEmpty),
    json::Field("name", &GearItem::name, json::kOmitEmpty),
    json::Field("quality", &GearItem::quality, json::kOmitEmpty),
    json::Field("minLevel", &GearItem::minLevel, json::kOmitEmpty),
    json::Field("itemLevel", &GearItem::itemLevel, json::kOmitEmpty),
    json::Field("equipLoc", &GearItem::equipLoc, json::kOmitEmpty),
    json::Field("subType", &GearItem::subType, json::kOmitEmpty),
    json::Field("icon", &GearItem::icon, json::kOmitEmpty),
    json::Field("stats", &GearItem::stats, json::kOmitEmpty),
    json::Field("score", &GearItem::score, json::kOmitEmpty),
    json::Field("sell", &GearItem::sell, json::kOmitEmpty))

struct Upgrade {
  std::string name;
  // Always written, so an upgrade worth 0 percent still shows its number.
  json::Int percent = 0;
  bool emptySlot = false;
  json::Int itemID = 0;
  // An optional for the same reason as GearItem::quality. A held 0 is written, and only an absent
  // quality is left out.
  std::optional<json::Int> quality;
  json::Int slot = 0;
  LenientInt itemLevel;
  std::string equipLoc;
  json::Int icon = 0;
};
KV_JSON_FIELDS(Upgrade,
    json::Field("name", &Upgrade::name),
    json::Field("percent", &Upgrade::percent),
    json::Field("emptySlot", &Upgrade::emptySlot, json::kOmitEmpty),
    json::Field("itemID", &Upgrade::itemID, json::kOmitEmpty),
    json::Field("quality", &Upgrade::quality, json::kOmitEmpty),
    json::Field("slot", &Upgrade::slot, json::kOmitEmpty),
    json::Field("itemLevel", &Upgrade::itemLevel, json::kOmitEmpty),
    json::Field("equipLoc", &Upgrade::equipLoc, json::kOmitEmpty),
    json::Field("icon", &Upgrade::icon, json::kOmitEmpty))

struct Bags {
  std::optional<json::Int> free;  // free slots; absent means unknown, not full
  // Marked kOmitEmpty, so 0 items writes no items key, while free, being an optional, is written
  // whenever it holds a value, even 0.
  json::Int items = 0;
};
KV_JSON_FIELDS(Bags,
    json::Field("free", &Bags::free, json::kOmitEmpty),
    json::Field("items", &Bags::items, json::kOmitEmpty))

// ---- farming, auction house, kills ----

struct Farm {
  std::string title;
  // The same PlanStep records as Plan::steps, but kSnapshotLimits has no entry for farm, so these
  // steps have no 8-step cap.
  std::vector<PlanStep> steps;
};
KV_JSON_FIELDS(Farm,
    json::Field("title", &Farm::title, json::kOmitEmpty),
    json::Field("steps", &Farm::steps, json::kOmitEmpty))

struct PricePoint {
  json::Int day = 0;
  // day and low are both always written, so each point in a price history lists both keys.
  LenientInt low;
};
KV_JSON_FIELDS(PricePoint,
    json::Field("day", &PricePoint::day),
    json::Field("low", &PricePoint::low))

struct AuctionItem {
  json::Int id = 0;
  std::string name;
  std::string why;
  LenientInt market;
  LenientInt low;
  json::Int qty = 0;
  // An int64_t where most counters are json::Int, like the other timestamp fields savedAt,
  // scannedAt and Run::start.
  int64_t seen = 0;
  double trend = 0;
  LenientInt vendor;
  // No limit in kSnapshotLimits reaches auction items or their history, so every saved point is
  // converted.
  std::vector<PricePoint> history;
};
KV_JSON_FIELDS(AuctionItem,
    json::Field("id", &AuctionItem::id),
    json::Field("name", &AuctionItem::name, json::kOmitEmpty),
    json::Field("why", &AuctionItem::why, json::kOmitEmpty),
    json::Field("market", &AuctionItem::market, json::kOmitEmpty),
    json::Field("low", &AuctionItem::low, json::kOmitEmpty),
    json::Field("qty", &AuctionItem::qty, json::kOmitEmpty),
    json::Field("seen", &AuctionItem::seen, json::kOmitEmpty),
    json::Field("trend", &AuctionItem::trend, json::kOmitEmpty),
    json::Field("vendor", &AuctionItem::vendor, json::kOmitEmpty),
    json::Field("history", &AuctionItem::history, json::kOmitEmpty))

struct Auction {
  std::string realm;
  int64_t scannedAt = 0;
  std::vector<AuctionItem> items;
};
KV_JSON_FIELDS(Auction,
    json::Field("realm", &Auction::realm, json::kOmitEmpty),
    json::Field("scannedAt", &Auction::scannedAt, json::kOmitEmpty),
    json::Field("items", &Auction::items, json::kOmitEmpty))

struct MobDrop {
  json::Int itemID = 0;
  std::string name;
  json::Int count = 0;
  // A plain json::Int marked kOmitEmpty, unlike GearItem::quality. A drop of quality 0 writes no
  // quality key and reads back as 0.
  json::Int quality = 0;
  LenientInt sell;
};
KV_JSON_FIELDS(MobDrop,
    json::Field("itemID", &MobDrop::itemID, json::kOmitEmpty),
    json::Field("name", &MobDrop::name, json::kOmitEmpty),
    json::Field("count", &MobDrop::count),
    json::Field("quality", &MobDrop::quality, json::kOmitEmpty),
    json::Field("sell", &MobDrop::sell, json::kOmitEmpty))

struct MobStats {
  std::string name;
  json::Int npcID = 0;
  // name and kills are the MobStats keys without kOmitEmpty. Every average and level bound drops
  // out at 0.
  json::Int kills = 0;
  double avgXP = 0;
  json::Int looted = 0;
  double avgCoin = 0;
  double valuePerCorpse = 0;
  json::Int minLevel = 0;
  json::Int maxLevel = 0;
  bool here = false;
  // The drops for this mob. MobDrop::count is always written, so each drop lists at least its
  // count.
  std::vector<MobDrop> drops;
};
KV_JSON_FIELDS(MobStats,
    json::Field("name", &MobStats::name),
    json::Field("npcID", &MobStats::npcID, json::kOmitEmpty),
    json::Field("kills", &MobStats::kills),
    json::Field("avgXP", &MobStats::avgXP, json::kOmitEmpty),
    json::Field("looted", &MobStats::looted, json::kOmitEmpty),
    json::Field("avgCoin", &MobStats::avgCoin, json::kOmitEmpty),
    json::Field("valuePerCorpse", &MobStats::valuePerCorpse, json::kOmitEmpty),
    json::Field("minLevel", &MobStats::minLevel, json::kOmitEmpty),
    json::Field("maxLevel", &MobStats::maxLevel, json::kOmitEmpty),
    json::Field("here", &MobStats::here, json::kOmitEmpty),
    json::Field("drops", &MobStats::drops, json::kOmitEmpty))

struct KillSession {
  // The only KillSession key always written. Rates and totals at 0 are left out.
  json::Int kills = 0;
  LenientInt killXP;
  json::Int items = 0;
  LenientInt coin;
  double minutes = 0;
  double killsPerHour = 0;
  double killXPPerHour = 0;
};
KV_JSON_FIELDS(KillSession,
    json::Field("kills", &KillSession::kills),
    json::Field("killXP", &KillSession::killXP, json::kOmitEmpty),
    json::Field("items", &KillSession::items, json::kOmitEmpty),
    json::Field("coin", &KillSession::coin, json::kOmitEmpty),
    json::Field("minutes", &KillSession::minutes, json::kOmitEmpty),
    json::Field("killsPerHour", &KillSession::killsPerHour, json::kOmitEmpty),
    json::Field("killXPPerHour", &KillSession::killXPPerHour, json::kOmitEmpty))

struct Kills {
  std::vector<MobStats> mobs;
  // An optional, so "no kill session" writes no session key, while a held session writes at least
  // its kills.
  std::optional<KillSession> session;
};
KV_JSON_FIELDS(Kills,
    json::Field("mobs", &Kills::mobs, json::kOmitEmpty),
    json::Field("session", &Kills::session, json::kOmitEmpty))

// ---- character sheet ----

struct Stats {
  // Every Stats field is marked kOmitEmpty. A stat of exactly 0, such as parry for a class without
  // it, writes no key.
  double health = 0;
  double healthMax = 0;
  double str = 0;
  double agi = 0;
  double sta = 0;
  // Called int_ because int is a C++ keyword. The JSON key is "int".
  double int_ = 0;
  double spi = 0;
  double armor = 0;
  double attackPower = 0;
  double crit = 0;
  double dodge = 0;
  double parry = 0;
  double block = 0;
  double mainHandDps = 0;
  double mainHandSpeed = 0;
  double offHandDps = 0;
  double offHandSpeed = 0;
  double power = 0;
  double powerMax = 0;
  // The only text in Stats. The rest are doubles.
  std::string powerType;
  double rangedAttackPower = 0;
  double rangedDps = 0;
  double rangedSpeed = 0;
  double spellPower = 0;
  double healing = 0;
  double spellCrit = 0;
  double hit = 0;
  double mp5 = 0;
};
KV_JSON_FIELDS(Stats,
    json::Field("health", &Stats::health, json::kOmitEmpty),
    json::Field("healthMax", &Stats::healthMax, json::kOmitEmpty),
    json::Field("str", &Stats::str, json::kOmitEmpty),
    json::Field("agi", &Stats::agi, json::kOmitEmpty),
    json::Field("sta", &Stats::sta, json::kOmitEmpty),
    json::Field("int", &Stats::int_, json::kOmitEmpty),
    json::Field("spi", &Stats::spi, json::kOmitEmpty),
    json::Field("armor", &Stats::armor, json::kOmitEmpty),
    json::Field("attackPower", &Stats::attackPower, json::kOmitEmpty),
    json::Field("crit", &Stats::crit, json::kOmitEmpty),
    json::Field("dodge", &Stats::dodge, json::kOmitEmpty),
    json::Field("parry", &Stats::parry, json::kOmitEmpty),
    json::Field("block", &Stats::block, json::kOmitEmpty),
    json::Field("mainHandDps", &Stats::mainHandDps, json::kOmitEmpty),
    json::Field("mainHandSpeed", &Stats::mainHandSpeed, json::kOmitEmpty),
    json::Field("offHandDps", &Stats::offHandDps, json::kOmitEmpty),
    json::Field("offHandSpeed", &Stats::offHandSpeed, json::kOmitEmpty),
    json::Field("power", &Stats::power, json::kOmitEmpty),
    json::Field("powerMax", &Stats::powerMax, json::kOmitEmpty),
    json::Field("powerType", &Stats::powerType, json::kOmitEmpty),
    json::Field("rangedAttackPower", &Stats::rangedAttackPower, json::kOmitEmpty),
    json::Field("rangedDps", &Stats::rangedDps, json::kOmitEmpty),
    json::Field("rangedSpeed", &Stats::rangedSpeed, json::kOmitEmpty),
    json::Field("spellPower", &Stats::spellPower, json::kOmitEmpty),
    json::Field("healing", &Stats::healing, json::kOmitEmpty),
    json::Field("spellCrit", &Stats::spellCrit, json::kOmitEmpty),
    json::Field("hit", &Stats::hit, json::kOmitEmpty),
    json::Field("mp5", &Stats::mp5, json::kOmitEmpty))

// ---- quest rewards ----

struct RewardItem {
  json::Int itemID = 0;
  std::string name;
  std::optional<json::Int> quality;
  LenientInt itemLevel;
  std::string equipLoc;
  json::Int icon = 0;
  LenientInt sell;
  json::Int slot = 0;
  // An optional like percent so a held 0 is still written, while emptySlot, usable and always are
  // plain flags that drop out when false.
  std::optional<double> percent;  // 0 is a real score (no gain)
  bool emptySlot = false;
  bool usable = false;
  bool always = false;
};
KV_JSON_FIELDS(RewardItem,
    json::Field("itemID", &RewardItem::itemID, json::kOmitEmpty),
    json::Field("name", &RewardItem::name, json::kOmitEmpty),
    json::Field("quality", &RewardItem::quality, json::kOmitEmpty),
    json::Field("itemLevel", &RewardItem::itemLevel, json::kOmitEmpty),
    json::Field("equipLoc", &RewardItem::equipLoc, json::kOmitEmpty),
    json::Field("icon", &RewardItem::icon, json::kOmitEmpty),
    json::Field("sell", &RewardItem::sell, json::kOmitEmpty),
    json::Field("slot", &RewardItem::slot, json::kOmitEmpty),
    json::Field("percent", &RewardItem::percent, json::kOmitEmpty),
    json::Field("emptySlot", &RewardItem::emptySlot, json::kOmitEmpty),
    json::Field("usable", &RewardItem::usable, json::kOmitEmpty),
    json::Field("always", &RewardItem::always, json::kOmitEmpty))

struct QuestPlace {
  std::string name;
  std::string zone;
  json::Int mapID = 0;
  double x = 0;
  // Every QuestPlace key is kOmitEmpty, so a place known only by name writes just its name.
  double y = 0;
};
KV_JSON_FIELDS(QuestPlace,
    json::Field("name", &QuestPlace::name, json::kOmitEmpty),
    json::Field("zone", &QuestPlace::zone, json::kOmitEmpty),
    json::Field("mapID", &QuestPlace::mapID, json::kOmitEmpty),
    json::Field("x", &QuestPlace::x, json::kOmitEmpty),
    json::Field("y", &QuestPlace::y, json::kOmitEmpty))

struct QuestReward {
  // questID is the only QuestReward key without kOmitEmpty.
  json::Int questID = 0;
  std::string title;
  json::Int level = 0;
  bool choice = false;
  std::vector<RewardItem> items;
  bool complete = false;
  std::string giver;
  // Two separate optional places, so a reward entry can carry a turn-in place, an objective place,
  // both or neither.
  std::optional<QuestPlace> turnin;
  std::optional<QuestPlace> objective;
};
KV_JSON_FIELDS(QuestReward,
    json::Field("questID", &QuestReward::questID),
    json::Field("title", &QuestReward::title, json::kOmitEmpty),
    json::Field("level", &QuestReward::level, json::kOmitEmpty),
    json::Field("choice", &QuestReward::choice, json::kOmitEmpty),
    json::Field("items", &QuestReward::items, json::kOmitEmpty),
    json::Field("complete", &QuestReward::complete, json::kOmitEmpty),
    json::Field("giver", &QuestReward::giver, json::kOmitEmpty),
    json::Field("turnin", &QuestReward::turnin, json::kOmitEmpty),
    json::Field("objective", &QuestReward::objective, json::kOmitEmpty))

// ---- play session ----

struct Session {
  // minutes is the only Session key always written.
  double minutes = 0;
  LenientInt xpGained;
  json::Int startLevel = 0;
  LenientInt startMoney;
};
KV_JSON_FIELDS(Session,
    json::Field("minutes", &Session::minutes),
    json::Field("xpGained", &Session::xpGained, json::kOmitEmpty),
    json::Field("startLevel", &Session::startLevel, json::kOmitEmpty),
    json::Field("startMoney", &Session::startMoney, json::kOmitEmpty))

// ---- level-60 tracking ----

struct RunLoot {
  json::Int itemID = 0;
  std::string name;
  json::Int quality = 0;
};
KV_JSON_FIELDS(RunLoot,
    json::Field("itemID", &RunLoot::itemID, json::kOmitEmpty),
    json::Field("name", &RunLoot::name, json::kOmitEmpty),
    json::Field("quality", &RunLoot::quality, json::kOmitEmpty))

// One finished dungeon or raid run.
struct Run {
  std::string name;
  std::string kind;
  int64_t start = 0;
  // name and minutes are the Run keys without kOmitEmpty, so a run with no loot and no deaths
  // still writes its length.
  double minutes = 0;
  json::Int deaths = 0;
  LenientInt money;
  std::vector<RunLoot> loot;
};
KV_JSON_FIELDS(Run,
    json::Field("name", &Run::name),
    json::Field("kind", &Run::kind, json::kOmitEmpty),
    json::Field("start", &Run::start, json::kOmitEmpty),
    json::Field("minutes", &Run::minutes),
    json::Field("deaths", &Run::deaths, json::kOmitEmpty),
    json::Field("money", &Run::money, json::kOmitEmpty),
    json::Field("loot", &Run::loot, json::kOmitEmpty))

struct RunTotals {
  std::string name;
  json::Int runs = 0;
  double avgMinutes = 0;
  json::Int deaths = 0;
  json::Int epics = 0;
  json::Int rares = 0;
  // Marked kOmitEmpty with the other counts. Only name and runs are always written.
  json::Int week = 0;
};
KV_JSON_FIELDS(RunTotals,
    json::Field("name", &RunTotals::name),
    json::Field("runs", &RunTotals::runs),
    json::Field("avgMinutes", &RunTotals::avgMinutes, json::kOmitEmpty),
    json::Field("deaths", &RunTotals::deaths, json::kOmitEmpty),
    json::Field("epics", &RunTotals::epics, json::kOmitEmpty),
    json::Field("rares", &RunTotals::rares, json::kOmitEmpty),
    json::Field("week", &RunTotals::week, json::kOmitEmpty))

// The run in progress when the game saved.
struct OpenRun {
  std::string name;
  // The run still in progress. Only its name is always written.
  double minutes = 0;
  json::Int deaths = 0;
};
KV_JSON_FIELDS(OpenRun,
    json::Field("name", &OpenRun::name),
    json::Field("minutes", &OpenRun::minutes, json::kOmitEmpty),
    json::Field("deaths", &OpenRun::deaths, json::kOmitEmpty))

struct Runs {
  std::vector<Run> recent;
  std::vector<RunTotals> totals;
  // An optional, so "no open run" writes no open key.
  std::optional<OpenRun> open;
};
KV_JSON_FIELDS(Runs,
    json::Field("recent", &Runs::recent, json::kOmitEmpty),
    json::Field("totals", &Runs::totals, json::kOmitEmpty),
    json::Field("open", &Runs::open, json::kOmitEmpty))

struct Attunement {
  std::string name;
  // Called for_ because for is a C++ keyword. The JSON key is "for".
  std::string for_;  // the raid or dungeon it opens
  bool done = false;
};
KV_JSON_FIELDS(Attunement,
    json::Field("name", &Attunement::name),
    json::Field("for", &Attunement::for_, json::kOmitEmpty),
    json::Field("done", &Attunement::done, json::kOmitEmpty))

struct Reputation {
  std::string name;
  // name and standing are always written. value and max are LenientInt and drop out when empty.
  std::string standing;
  LenientInt value;
  LenientInt max;
};
KV_JSON_FIELDS(Reputation,
    json::Field("name", &Reputation::name),
    json::Field("standing", &Reputation::standing),
    json::Field("value", &Reputation::value, json::kOmitEmpty),
    json::Field("max", &Reputation::max, json::kOmitEmpty))

struct Resistances {
  // All five schools are marked kOmitEmpty, so a resistance of 0 writes no key.
  json::Int fire = 0;
  json::Int nature = 0;
  json::Int frost = 0;
  json::Int shadow = 0;
  json::Int arcane = 0;
};
KV_JSON_FIELDS(Resistances,
    json::Field("fire", &Resistances::fire, json::kOmitEmpty),
    json::Field("nature", &Resistances::nature, json::kOmitEmpty),
    json::Field("frost", &Resistances::frost, json::kOmitEmpty),
    json::Field("shadow", &Resistances::shadow, json::kOmitEmpty),
    json::Field("arcane", &Resistances::arcane, json::kOmitEmpty))

struct Consumable {
  // itemID and count are always written. A consumable with count 0 is still listed.
  json::Int itemID = 0;
  std::string name;
  json::Int count = 0;
};
KV_JSON_FIELDS(Consumable,
    json::Field("itemID", &Consumable::itemID),
    json::Field("name", &Consumable::name, json::kOmitEmpty),
    json::Field("count", &Consumable::count))

struct Reagent {
  // itemID and count come before name in the key order here, unlike Consumable, where name sits
  // between them.
  json::Int itemID = 0;
  json::Int count = 0;
  std::string name;
  LenientInt price;
};
KV_JSON_FIELDS(Reagent,
    json::Field("itemID", &Reagent::itemID),
    json::Field("count", &Reagent::count),
    json::Field("name", &Reagent::name, json::kOmitEmpty),
    json::Field("price", &Reagent::price, json::kOmitEmpty))

struct Recipe {
  std::string profession;
  std::string name;
  json::Int itemID = 0;
  // A double, since the Field list reads it as a number that need not be whole.
  double makes = 0;
  LenientInt price;
  std::vector<Reagent> reagents;
};
KV_JSON_FIELDS(Recipe,
    json::Field("profession", &Recipe::profession),
    json::Field("name", &Recipe::name, json::kOmitEmpty),
    json::Field("itemID", &Recipe::itemID),
    json::Field("makes", &Recipe::makes, json::kOmitEmpty),
    json::Field("price", &Recipe::price, json::kOmitEmpty),
    json::Field("reagents", &Recipe::reagents, json::kOmitEmpty))

struct Honor {
  // Every Honor key is marked kOmitEmpty, so a character with no honor data writes an empty object
  // when the optional holds a value.
  json::Int rank = 0;
  std::string rankName;
  double progress = 0;
  json::Int weekHK = 0;
  LenientInt weekHonor;
  json::Int lastWeekHK = 0;
  LenientInt lastWeekHonor;
  json::Int lastWeekStanding = 0;
  json::Int lifetimeHK = 0;
};
KV_JSON_FIELDS(Honor,
    json::Field("rank", &Honor::rank, json::kOmitEmpty),
    json::Field("rankName", &Honor::rankName, json::kOmitEmpty),
    json::Field("progress", &Honor::progress, json::kOmitEmpty),
    json::Field("weekHK", &Honor::weekHK, json::kOmitEmpty),
    json::Field("weekHonor", &Honor::weekHonor, json::kOmitEmpty),
    json::Field("lastWeekHK", &Honor::lastWeekHK, json::kOmitEmpty),
    json::Field("lastWeekHonor", &Honor::lastWeekHonor, json::kOmitEmpty),
    json::Field("lastWeekStanding", &Honor::lastWeekStanding, json::kOmitEmpty),
    json::Field("lifetimeHK", &Honor::lifetimeHK, json::kOmitEmpty))

struct JourneyItem {
  json::Int itemID = 0;
  std::string name;
  std::string slot;
  json::Int percent = 0;
  std::string kind;
  std::string instance;
  std::string from;
  // A double, kept apart from the json::Int counts around it.
  double chance = 0;
  json::Int runs = 0;
  bool raid = false;
  json::Int minLevel = 0;
};
KV_JSON_FIELDS(JourneyItem,
    json::Field("itemID", &JourneyItem::itemID),
    json::Field("name", &JourneyItem::name),
    json::Field("slot", &JourneyItem::slot, json::kOmitEmpty),
    json::Field("percent", &JourneyItem::percent, json::kOmitEmpty),
    json::Field("kind", &JourneyItem::kind, json::kOmitEmpty),
    json::Field("instance", &JourneyItem::instance, json::kOmitEmpty),
    json::Field("from", &JourneyItem::from, json::kOmitEmpty),
    json::Field("chance", &JourneyItem::chance, json::kOmitEmpty),
    json::Field("runs", &JourneyItem::runs, json::kOmitEmpty),
    json::Field("raid", &JourneyItem::raid, json::kOmitEmpty),
    json::Field("minLevel", &JourneyItem::minLevel, json::kOmitEmpty))

struct JourneyInstance {
  std::string name;
  // name and value are always written for each instance. items and raid drop out at 0 or false.
  double value = 0;
  json::Int items = 0;
  bool raid = false;
};
KV_JSON_FIELDS(JourneyInstance,
    json::Field("name", &JourneyInstance::name),
    json::Field("value", &JourneyInstance::value),
    json::Field("items", &JourneyInstance::items, json::kOmitEmpty),
    json::Field("raid", &JourneyInstance::raid, json::kOmitEmpty))

// The way from the current gear to raid readiness.
struct GearJourney {
  // readiness is the only GearJourney key without kOmitEmpty.
  json::Int readiness = 0;
  json::Int gearScore = 0;
  std::vector<JourneyItem> items;
  std::vector<JourneyInstance> instances;
};
KV_JSON_FIELDS(GearJourney,
    json::Field("readiness", &GearJourney::readiness),
    json::Field("gearScore", &GearJourney::gearScore, json::kOmitEmpty),
    json::Field("items", &GearJourney::items, json::kOmitEmpty),
    json::Field("instances", &GearJourney::instances, json::kOmitEmpty))

// Level-60 tracking. Lenient: each key decodes on its own, so one part the
// addon got wrong leaves only that part empty; a value that is not an object
// gives an empty Endgame.
struct Endgame {
  // The Endgame Codec writes these eight members with WriteFields, so this list and its order
  // decide the output. Only the reading is done key by key.
  std::optional<Runs> runs;
  std::vector<Attunement> attunements;
  std::vector<Reputation> reputations;
  std::optional<Resistances> resistances;
  std::vector<Consumable> consumables;
  std::vector<Recipe> recipes;
  std::optional<Honor> honor;
  std::optional<GearJourney> journey;
};
KV_JSON_FIELDS(Endgame,
    json::Field("runs", &Endgame::runs, json::kOmitEmpty),
    json::Field("attunements", &Endgame::attunements, json::kOmitEmpty),
    json::Field("reputations", &Endgame::reputations, json::kOmitEmpty),
    json::Field("resistances", &Endgame::resistances, json::kOmitEmpty),
    json::Field("consumables", &Endgame::consumables, json::kOmitEmpty),
    json::Field("recipes", &Endgame::recipes, json::kOmitEmpty),
    json::Field("honor", &Endgame::honor, json::kOmitEmpty),
    json::Field("journey", &Endgame::journey, json::kOmitEmpty))

// ---- riding savings ----

// What the riding skill costs and how the savings are going. Lenient as a
// whole: anything wrong inside leaves every field empty.
struct MountGoal {
  std::string name;
  json::Int level = 0;
  // cost, money and short are int64_t amounts. cost, money, short, percent and levelsLeft are
  // always written.
  int64_t cost = 0;
  json::Int speed = 0;
  bool honored = false;
  std::string classNote;
  int64_t money = 0;
  // Called short_ because short is a C++ keyword. The JSON key is "short".
  int64_t short_ = 0;  // copper still missing
  json::Int percent = 0;
  double levelsLeft = 0;
  // perLevel, projected and needPerLevel are optionals, so a held 0 is written and an absent value
  // is not.
  std::optional<int64_t> perLevel;
  double levelsMeasured = 0;
  std::optional<int64_t> projected;
  std::optional<int64_t> needPerLevel;
  double hoursLeft = 0;
  std::string status;
  std::string method;
  // An optional json::Int, so a held 0 is written and an absent value is not.
  std::optional<json::Int> riding;
};
KV_JSON_FIELDS(MountGoal,
    json::Field("name", &MountGoal::name),
    json::Field("level", &MountGoal::level),
    json::Field("cost", &MountGoal::cost),
    json::Field("speed", &MountGoal::speed, json::kOmitEmpty),
    json::Field("honored", &MountGoal::honored, json::kOmitEmpty),
    json::Field("classNote", &MountGoal::classNote, json::kOmitEmpty),
    json::Field("money", &MountGoal::money),
    json::Field("short", &MountGoal::short_),
    json::Field("percent", &MountGoal::percent),
    json::Field("levelsLeft", &MountGoal::levelsLeft),
    json::Field("perLevel", &MountGoal::perLevel, json::kOmitEmpty),
    json::Field("levelsMeasured", &MountGoal::levelsMeasured, json::kOmitEmpty),
    json::Field("projected", &MountGoal::projected, json::kOmitEmpty),
    json::Field("needPerLevel", &MountGoal::needPerLevel, json::kOmitEmpty),
    json::Field("hoursLeft", &MountGoal::hoursLeft, json::kOmitEmpty),
    json::Field("status", &MountGoal::status),
    json::Field("method", &MountGoal::method, json::kOmitEmpty),
    json::Field("riding", &MountGoal::riding, json::kOmitEmpty))

// ---- notable quests, week log, notes ----

// A notable one-off quest still to do. Kept in the snapshot's list only with
// an id.
struct Notable {
  // Must not be empty. KeepInList drops a Notable whose id is empty, however full its other fields
  // are, so it never reaches Snapshot::notable.
  std::string id;
  std::string title;
  std::string kind;
  json::Int minLevel = 0;
  std::string reward;
  std::string tip;
  std::string where;
  std::string zone;
  json::Int questID = 0;
  // An optional, so a distance of 0 is written and kept apart from "no distance known".
  std::optional<json::Int> distance;
  std::optional<WorldPoint> at;
};
KV_JSON_FIELDS(Notable,
    json::Field("id", &Notable::id),
    json::Field("title", &Notable::title),
    json::Field("kind", &Notable::kind),
    json::Field("minLevel", &Notable::minLevel),
    json::Field("reward", &Notable::reward),
    json::Field("tip", &Notable::tip, json::kOmitEmpty),
    json::Field("where", &Notable::where, json::kOmitEmpty),
    json::Field("zone", &Notable::zone, json::kOmitEmpty),
    json::Field("questID", &Notable::questID, json::kOmitEmpty),
    json::Field("distance", &Notable::distance, json::kOmitEmpty),
    json::Field("at", &Notable::at, json::kOmitEmpty))
inline bool KeepInList(const Notable& notable) { return !notable.id.empty(); }

// Play time on one day at one level, for the weekly report. Kept in the
// snapshot's list only with a day and a level.
struct WeekDay {
  std::string day;
  // Must be above 0, and day must not be empty, for KeepInList to keep the entry. A day logged at
  // level 0, or at -1, is dropped even if minutes are filled.
  json::Int level = 0;
  // day, level and minutes are always written. The split-out minutes and counts drop out at 0.
  double minutes = 0;
  LenientInt xp;
  json::Int deaths = 0;
  double deadMinutes = 0;
  double taxiMinutes = 0;
  double runMinutes = 0;
  double lowZoneMinutes = 0;
  double dungeonMinutes = 0;
};
KV_JSON_FIELDS(WeekDay,
    json::Field("day", &WeekDay::day),
    json::Field("level", &WeekDay::level),
    json::Field("minutes", &WeekDay::minutes),
    json::Field("xp", &WeekDay::xp, json::kOmitEmpty),
    json::Field("deaths", &WeekDay::deaths, json::kOmitEmpty),
    json::Field("deadMinutes", &WeekDay::deadMinutes, json::kOmitEmpty),
    json::Field("taxiMinutes", &WeekDay::taxiMinutes, json::kOmitEmpty),
    json::Field("runMinutes", &WeekDay::runMinutes, json::kOmitEmpty),
    json::Field("lowZoneMinutes", &WeekDay::lowZoneMinutes, json::kOmitEmpty),
    json::Field("dungeonMinutes", &WeekDay::dungeonMinutes, json::kOmitEmpty))
inline bool KeepInList(const WeekDay& day) { return !day.day.empty() && day.level > 0; }

// A problem note the player left in game.
struct IssueNote {
  std::string note;
  int64_t at = 0;  // seconds since 1970
  std::string step;
  std::string zone;
  // errors and diag are plain lists of text with no cap in kSnapshotLimits.
  std::vector<std::string> errors;
  std::vector<std::string> diag;
};
KV_JSON_FIELDS(IssueNote,
    json::Field("note", &IssueNote::note),
    json::Field("at", &IssueNote::at),
    json::Field("step", &IssueNote::step, json::kOmitEmpty),
    json::Field("zone", &IssueNote::zone, json::kOmitEmpty),
    json::Field("errors", &IssueNote::errors, json::kOmitEmpty),
    json::Field("diag", &IssueNote::diag, json::kOmitEmpty))

// Progress since the save, filled by the companion from the chat log; the
// addon never writes it.
struct SinceSave {
  // savedLevel is the only SinceSave key always written.
  json::Int savedLevel = 0;
  int64_t xpGained = 0;
  json::Int kills = 0;
  std::vector<std::string> questsTurnedIn;
  std::vector<std::string> questsAccepted;
  std::string zoneNow;
};
KV_JSON_FIELDS(SinceSave,
    json::Field("savedLevel", &SinceSave::savedLevel),
    json::Field("xpGained", &SinceSave::xpGained, json::kOmitEmpty),
    json::Field("kills", &SinceSave::kills, json::kOmitEmpty),
    json::Field("questsTurnedIn", &SinceSave::questsTurnedIn, json::kOmitEmpty),
    json::Field("questsAccepted", &SinceSave::questsAccepted, json::kOmitEmpty),
    json::Field("zoneNow", &SinceSave::zoneNow, json::kOmitEmpty))

}  // namespace kv::contract

namespace kv::json {

// Each of the eight keys on its own; never fails.
template <>
struct Codec<contract::Endgame> {
  // Writing stays the plain field-by-field write, so an Endgame appears with the keys and order of
  // its KV_JSON_FIELDS list. Only reading differs.
  static void Encode(const contract::Endgame& v, Writer& out) { WriteFields(v, out); }
  // Always returns Ok, so a broken endgame value can never make ReadSnapshot fail with a
  // "KorvelSync: ..." error.
  static Status Decode(const Json& in, contract::Endgame& out, const Path& path) {
    // A value that is not an object, for example a number in the endgame key, resets out to a
    // default Endgame instead of failing.
    if (!in.is_object()) {
      out = contract::Endgame{};
      return Ok();
    }
    (void)contract::DecodeFieldwise(in, out, path);
    return Ok();
  }
  // Never reports an Endgame as empty, so an Endgame with every part empty still counts as a value
  // and is not dropped as empty by itself.
  static bool Empty(const contract::Endgame&) { return false; }
};

// All or nothing; never fails.
template <>
struct Codec<contract::MountGoal> {
  static void Encode(const contract::MountGoal& v, Writer& out) { WriteFields(v, out); }
  // Reads all or nothing, unlike Endgame's key-by-key reading above.
  static Status Decode(const Json& in, contract::MountGoal& out, const Path& path) {
    // Decodes into a fresh local first, so a half-decoded goal never reaches out. out changes only
    // once the outcome is known.
    contract::MountGoal goal;
    // A true result moves the whole goal into out. False leaves out default-constructed, so one
    // key of the wrong kind, say cost given as text, blanks every field.
    if (contract::DecodeFieldwise(in, goal, path)) {
      out = std::move(goal);
    } else {
      out = contract::MountGoal{};
    }
    // Ok in both branches. The caller gets the same status for a blanked goal as for one that
    // decoded fully.
    return Ok();
  }
  // Same as for Endgame: a held MountGoal is never reported as empty, even with every field at its
  // default.
  static bool Empty(const contract::MountGoal&) { return false; }
};

}  // namespace kv::json
