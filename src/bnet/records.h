// The records the Profile API's answers become: the account's characters,
// one character's profile and its equipped items. Their JSON keys are part
// of the local API (the armory page reads them). Plain values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"

namespace kv::bnet {

// One character of the signed-in account.
struct AccountCharacter {
  std::string name;
  std::string surname;
  // Taken from the character's href path when it has one, otherwise built from name and surname;
  // characters without a slug are left out of the list.
  std::string slug;
  json::Int level = 0;
  // From playable_class.name.
  std::string class_;
  std::string race;
  // The faction's type code, such as HORDE, not a display name.
  std::string faction;
};
// Fields marked kOmitEmpty are left out of the JSON when empty or zero; name, slug and level are
// written every time.
KV_JSON_FIELDS(AccountCharacter,
    json::Field("name", &AccountCharacter::name),
    json::Field("surname", &AccountCharacter::surname, json::kOmitEmpty),
    json::Field("slug", &AccountCharacter::slug),
    json::Field("level", &AccountCharacter::level),
    json::Field("class", &AccountCharacter::class_, json::kOmitEmpty),
    json::Field("race", &AccountCharacter::race, json::kOmitEmpty),
    json::Field("faction", &AccountCharacter::faction, json::kOmitEmpty))

// One character's profile.
struct Profile {
  std::string name;
  std::string surname;
  json::Int level = 0;
  std::string class_;
  std::string race;
  std::string faction;
  std::string guild;
  // equipped_item_level, or average_item_level when that is 0.
  json::Int itemLevel = 0;
  json::Int achievementPoints = 0;
  // last_login_timestamp copied as the reply gives it, with no unit conversion.
  int64_t lastLogin = 0;
  std::string ruleset;
  std::string activeSpec;
  std::string activeTitle;
  json::Int experience = 0;
};
KV_JSON_FIELDS(Profile,
    json::Field("name", &Profile::name),
    json::Field("surname", &Profile::surname, json::kOmitEmpty),
    json::Field("level", &Profile::level),
    json::Field("class", &Profile::class_, json::kOmitEmpty),
    json::Field("race", &Profile::race, json::kOmitEmpty),
    json::Field("faction", &Profile::faction, json::kOmitEmpty),
    json::Field("guild", &Profile::guild, json::kOmitEmpty),
    json::Field("itemLevel", &Profile::itemLevel, json::kOmitEmpty),
    json::Field("achievementPoints", &Profile::achievementPoints, json::kOmitEmpty),
    json::Field("lastLogin", &Profile::lastLogin, json::kOmitEmpty),
    json::Field("ruleset", &Profile::ruleset, json::kOmitEmpty),
    json::Field("activeSpec", &Profile::activeSpec, json::kOmitEmpty),
    json::Field("activeTitle", &Profile::activeTitle, json::kOmitEmpty),
    json::Field("experience", &Profile::experience, json::kOmitEmpty))

struct Weapon {
  // The damage display text; an item gets a Weapon only when this is non-empty.
  std::string damage;
  std::string speed;
  std::string dps;
  // min and max are the numeric damage range behind the damage text.
  double min = 0;
  double max = 0;
  // Attack speed in seconds: the reply's value divided by 1000, so 1900 becomes 1.9.
  double secs = 0;
  double perSec = 0;
  // Only the first additional damage line; any further lines are not kept.
  std::string extra;
};
KV_JSON_FIELDS(Weapon,
    json::Field("damage", &Weapon::damage),
    json::Field("speed", &Weapon::speed, json::kOmitEmpty),
    json::Field("dps", &Weapon::dps, json::kOmitEmpty),
    json::Field("min", &Weapon::min, json::kOmitEmpty),
    json::Field("max", &Weapon::max, json::kOmitEmpty),
    json::Field("secs", &Weapon::secs, json::kOmitEmpty),
    json::Field("perSec", &Weapon::perSec, json::kOmitEmpty),
    json::Field("extra", &Weapon::extra, json::kOmitEmpty))

struct ItemStat {
  // The stat's type code, such as AGILITY.
  std::string type;
  json::Int value = 0;
  // Stats whose display text is empty are not kept, so in a converted item this is never empty.
  std::string display;
  // From is_equip_bonus.
  bool equip = false;
  bool negated = false;
};
KV_JSON_FIELDS(ItemStat,
    json::Field("type", &ItemStat::type),
    json::Field("value", &ItemStat::value),
    json::Field("display", &ItemStat::display),
    json::Field("equip", &ItemStat::equip, json::kOmitEmpty),
    json::Field("negated", &ItemStat::negated, json::kOmitEmpty))

struct ItemSetPiece {
  // May be empty; pieces are kept in reply order even without a name.
  std::string name;
  bool equipped = false;
};
KV_JSON_FIELDS(ItemSetPiece,
    json::Field("name", &ItemSetPiece::name),
    json::Field("equipped", &ItemSetPiece::equipped, json::kOmitEmpty))

struct ItemSetEffect {
  std::string text;
  // From is_active; omitted from the JSON when false.
  bool active = false;
};
KV_JSON_FIELDS(ItemSetEffect,
    json::Field("text", &ItemSetEffect::text),
    json::Field("active", &ItemSetEffect::active, json::kOmitEmpty))

struct ItemSet {
  std::string name;
  std::string display;
  std::vector<ItemSetPiece> items;
  std::vector<ItemSetEffect> effects;
};
KV_JSON_FIELDS(ItemSet,
    json::Field("name", &ItemSet::name),
    json::Field("display", &ItemSet::display),
    json::Field("items", &ItemSet::items, json::kOmitEmpty),
    json::Field("effects", &ItemSet::effects, json::kOmitEmpty))

// One equipped item.
struct Item {
  json::Int itemID = 0;
  std::string slot;
  // Numeric slot from the slot type, from HEAD 1 to TABARD 19; both AMMO and any type not in the
  // table give 0.
  json::Int slotID = 0;
  std::string name;
  // Quality rank from the quality type, from 0 for POOR to 7 for HEIRLOOM; a missing or unknown
  // type gives 1, as COMMON does.
  json::Int quality = 1;
  json::Int itemLevel = 0;
  std::string nameDescription;
  std::string binding;
  std::string unique;
  std::string inventoryType;
  // Left empty when the reply marks the subclass hidden.
  std::string subclass;
  json::Int armor = 0;
  // Absent when the reply has no weapon or its damage text is empty.
  std::optional<Weapon> weapon;
  std::vector<ItemStat> stats;
  // Non-empty enchantment texts in reply order; spells likewise hold the non-empty spell
  // descriptions.
  std::vector<std::string> enchants;
  std::vector<std::string> spells;
  json::Int requiredLevel = 0;
  // Non-empty requirement texts in a fixed order: classes, races, skill, reputation, ability.
  std::vector<std::string> requirements;
  std::string durability;
  // Present whenever the reply has a set entry, even if its texts are empty.
  std::optional<ItemSet> set;
  std::string description;
  // From sell_price.value, in the reply's units.
  json::Int sellPrice = 0;
};
// itemID, slot, slotID, name and quality are written for every item; the rest only when set.
KV_JSON_FIELDS(Item,
    json::Field("itemID", &Item::itemID),
    json::Field("slot", &Item::slot),
    json::Field("slotID", &Item::slotID),
    json::Field("name", &Item::name),
    json::Field("quality", &Item::quality),
    json::Field("itemLevel", &Item::itemLevel, json::kOmitEmpty),
    json::Field("nameDescription", &Item::nameDescription, json::kOmitEmpty),
    json::Field("binding", &Item::binding, json::kOmitEmpty),
    json::Field("unique", &Item::unique, json::kOmitEmpty),
    json::Field("inventoryType", &Item::inventoryType, json::kOmitEmpty),
    json::Field("subclass", &Item::subclass, json::kOmitEmpty),
    json::Field("armor", &Item::armor, json::kOmitEmpty),
    json::Field("weapon", &Item::weapon, json::kOmitEmpty),
    json::Field("stats", &Item::stats, json::kOmitEmpty),
    json::Field("enchants", &Item::enchants, json::kOmitEmpty),
    json::Field("spells", &Item::spells, json::kOmitEmpty),
    json::Field("requiredLevel", &Item::requiredLevel, json::kOmitEmpty),
    json::Field("requirements", &Item::requirements, json::kOmitEmpty),
    json::Field("durability", &Item::durability, json::kOmitEmpty),
    json::Field("set", &Item::set, json::kOmitEmpty),
    json::Field("description", &Item::description, json::kOmitEmpty),
    json::Field("sellPrice", &Item::sellPrice, json::kOmitEmpty))

// A character's pictures: asset key ("avatar", "main", ...) to address,
// only addresses the image rule allows.
using Media = std::map<std::string, std::string>;

}  // namespace kv::bnet
