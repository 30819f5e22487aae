// The conversions from the Profile API's replies into the module's records.
#include <algorithm>
#include <map>

#include <curl/curl.h>

#include "bnet/image_url.h"
#include "bnet/profile_client.h"
#include "bnet/reply_reader.h"
#include "bnet/slug.h"

namespace kv::bnet {

namespace {

// Marks where a character href's path turns into the realm and name part that SlugFromPath reads.
constexpr std::string_view kCharacterPrefix = "/profile/wow/character/";

// Maps a slot type code to its numeric slot; AMMO and every unlisted code both give 0, so an
// unknown code such as EARRING cannot be told apart from AMMO.
int64_t SlotID(const std::string& type) {
  static const std::map<std::string, int64_t, std::less<>> kSlots = {
      {"AMMO", 0},       {"HEAD", 1},       {"NECK", 2},       {"SHOULDER", 3},
      {"SHIRT", 4},      {"CHEST", 5},      {"WAIST", 6},      {"LEGS", 7},
      {"FEET", 8},       {"WRIST", 9},      {"HANDS", 10},     {"FINGER_1", 11},
      {"FINGER_2", 12},  {"TRINKET_1", 13}, {"TRINKET_2", 14}, {"BACK", 15},
      {"MAIN_HAND", 16}, {"OFF_HAND", 17},  {"RANGED", 18},    {"TABARD", 19}};
  const auto it = kSlots.find(type);
  return it == kSlots.end() ? 0 : it->second;
}

int64_t Quality(const std::string& type) {
  static const std::map<std::string, int64_t, std::less<>> kQualities = {
      {"POOR", 0}, {"COMMON", 1},   {"UNCOMMON", 2}, {"RARE", 3},
      {"EPIC", 4}, {"LEGENDARY", 5}, {"ARTIFACT", 6}, {"HEIRLOOM", 7}};
  const auto it = kQualities.find(type);
  // A missing or unknown quality falls back to 1, the COMMON rank, so an item reads as common
  // unless the reply says otherwise.
  return it == kQualities.end() ? 1 : it->second;
}

// The path of an address, decoded, or "" when it does not parse.
std::string PathOf(const std::string& address) {
  // Parses with libcurl's URL API; any failure, including a failed handle allocation, yields an
  // empty path.
  CURLU* url = curl_url();
  if (url == nullptr) return "";
  std::string path;
  char* text = nullptr;
  // CURLU_NON_SUPPORT_SCHEME lets addresses whose scheme libcurl does not handle still parse.
  if (curl_url_set(url, CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(url, CURLUPART_PATH, &text, 0) == CURLUE_OK && text != nullptr) {
    path = text;
    curl_free(text);
  }
  // The handle is released on every path, and the path text was copied before curl_free.
  curl_url_cleanup(url);
  return path;
}

// The slug named by a character's href.
std::string SlugOfHref(const std::string& href, SlugForm form) {
  const std::string path = PathOf(href);
  const size_t at = path.find(kCharacterPrefix);
  // Hrefs that do not point at a character, such as /data/wow/other/1, give no slug.
  if (at == std::string::npos) return "";
  return SlugFromPath(std::string_view(path).substr(at + kCharacterPrefix.size()), form);
}

// The non-empty `key` texts of a list's elements, in order.
std::vector<std::string> Texts(ReplyReader& r, const json::Json* list,
                               ReplyReader::Path key) {
  std::vector<std::string> out;
  // A missing or null list yields an empty vector.
  if (list == nullptr) return out;
  for (const json::Json& element : *list) {
    std::string text = r.Text(element, key);
    // Empty texts are skipped, so an enchantment with no display string leaves no gap.
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

// Reads one equipped_items entry into an Item. Every field read goes through the shared reader, so
// a wrongly typed value anywhere is recorded there and fails the whole conversion afterwards.
Item ItemFrom(ReplyReader& r, const json::Json& e) {
  Item item;
  item.itemID = r.Int(e, {"item", "id"});
  item.slot = r.Text(e, {"slot", "type"});
  item.slotID = SlotID(item.slot);
  item.name = r.Text(e, {"name"});
  item.quality = Quality(r.Text(e, {"quality", "type"}));
  item.itemLevel = r.Int(e, {"level", "value"});
  item.nameDescription = r.Text(e, {"name_description", "display_string"});
  item.binding = r.Text(e, {"binding", "name"});
  item.unique = r.Text(e, {"unique_equipped"});
  item.inventoryType = r.Text(e, {"inventory_type", "name"});
  // When is_subclass_hidden is true, the subclass name is not read at all and stays empty.
  if (!r.Bool(e, {"is_subclass_hidden"})) item.subclass = r.Text(e, {"item_subclass", "name"});
  item.armor = r.Int(e, {"armor", "value"});
  if (r.Has(e, {"weapon"})) {
    Weapon weapon;
    weapon.damage = r.Text(e, {"weapon", "damage", "display_string"});
    weapon.speed = r.Text(e, {"weapon", "attack_speed", "display_string"});
    weapon.dps = r.Text(e, {"weapon", "dps", "display_string"});
    weapon.min = r.Number(e, {"weapon", "damage", "min_value"});
    weapon.max = r.Number(e, {"weapon", "damage", "max_value"});
    // The reply gives attack speed in thousandths of a second: 1900 becomes 1.9.
    weapon.secs = r.Number(e, {"weapon", "attack_speed", "value"}) / 1000;
    weapon.perSec = r.Number(e, {"weapon", "dps", "value"});
    if (const json::Json* extra = r.List(e, {"weapon", "additional_damage"});
        extra != nullptr && !extra->empty()) {
      weapon.extra = r.Text((*extra)[0], {"display_string"});
    }
    // A weapon block without a damage text is dropped, so an empty damage display leaves
    // item.weapon unset.
    if (!weapon.damage.empty()) item.weapon = std::move(weapon);
  }
  if (const json::Json* stats = r.List(e, {"stats"})) {
    for (const json::Json& s : *stats) {
      ItemStat stat;
      stat.display = r.Text(s, {"display", "display_string"});
      // Stats with no display text are skipped before their other fields are read.
      if (stat.display.empty()) continue;
      stat.type = r.Text(s, {"type", "type"});
      stat.value = r.Int(s, {"value"});
      stat.equip = r.Bool(s, {"is_equip_bonus"});
      stat.negated = r.Bool(s, {"is_negated"});
      item.stats.push_back(std::move(stat));
    }
  }
  item.enchants = Texts(r, r.List(e, {"enchantments"}), {"display_string"});
  item.spells = Texts(r, r.List(e, {"spells"}), {"description"});
  item.requiredLevel = r.Int(e, {"requirements", "level", "value"});
  // Requirement texts are gathered in this fixed order with empty ones skipped; the level
  // requirement is kept apart as requiredLevel.
  for (std::string_view key : {"playable_classes", "playable_races", "skill", "reputation",
                               "ability"}) {
    std::string text = r.Text(e, {"requirements", key, "display_string"});
    if (!text.empty()) item.requirements.push_back(std::move(text));
  }
  item.durability = r.Text(e, {"durability", "display_string"});
  // The set is kept whenever the key exists; pieces and effects keep empty texts, unlike enchants
  // and spells.
  if (r.Has(e, {"set"})) {
    ItemSet set;
    set.name = r.Text(e, {"set", "item_set", "name"});
    set.display = r.Text(e, {"set", "display_string"});
    if (const json::Json* pieces = r.List(e, {"set", "items"})) {
      for (const json::Json& p : *pieces) {
        set.items.push_back({r.Text(p, {"item", "name"}), r.Bool(p, {"is_equipped"})});
      }
    }
    if (const json::Json* effects = r.List(e, {"set", "effects"})) {
      for (const json::Json& f : *effects) {
        set.effects.push_back({r.Text(f, {"display_string"}), r.Bool(f, {"is_active"})});
      }
    }
    item.set = std::move(set);
  }
  item.description = r.Text(e, {"description"});
  item.sellPrice = r.Int(e, {"sell_price", "value"});
  return item;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return text;
}

}  // namespace

Result<std::vector<AccountCharacter>> AccountCharactersFromReply(const json::Json& reply,
                                                                 SlugForm form) {
  // The reader collects type errors as fields are read; the check of r.status() after the loops
  // turns any of them into this conversion's error.
  ReplyReader r("account");
  std::vector<AccountCharacter> out;
  if (const json::Json* accounts = r.List(reply, {"wow_accounts"})) {
    for (const json::Json& account : *accounts) {
      // A null or missing characters list skips that account rather than failing.
      const json::Json* characters = r.List(account, {"characters"});
      if (characters == nullptr) continue;
      for (const json::Json& c : *characters) {
        AccountCharacter character;
        character.name = r.Text(c, {"name"});
        character.surname = r.Text(c, {"surname"});
        character.level = r.Int(c, {"level"});
        character.class_ = r.Text(c, {"playable_class", "name"});
        character.race = r.Text(c, {"playable_race", "name"});
        character.faction = r.Text(c, {"faction", "type"});
        const std::string href = r.Text(c, {"character", "href"});
        // An href names the realm and character directly, so it takes precedence; without one, the
        // slug is built from name and surname.
        character.slug = href.empty() ? Slug(character.name, character.surname, form)
                                      : SlugOfHref(href, form);
        // Characters that give no slug, such as those whose href is not a character path, are left
        // out rather than failing the list.
        if (!character.slug.empty()) out.push_back(std::move(character));
      }
    }
  }
  // Checked only after all characters are read, so one badly typed value fails the whole list.
  if (Status s = r.status(); !s.ok()) return s.error();
  return out;
}

Result<Profile> ProfileFromReply(const json::Json& reply) {
  ReplyReader r("character");
  Profile p;
  p.name = r.Text(reply, {"name"});
  p.surname = r.Text(reply, {"surname"});
  p.level = r.Int(reply, {"level"});
  p.class_ = r.Text(reply, {"character_class", "name"});
  p.race = r.Text(reply, {"race", "name"});
  p.faction = r.Text(reply, {"faction", "type"});
  p.guild = r.Text(reply, {"guild", "name"});
  p.itemLevel = r.Int(reply, {"equipped_item_level"});
  // A zero equipped_item_level falls back to average_item_level; with values of 0 and 38 the
  // profile shows 38.
  if (p.itemLevel == 0) p.itemLevel = r.Int(reply, {"average_item_level"});
  p.achievementPoints = r.Int(reply, {"achievement_points"});
  p.lastLogin = r.Int(reply, {"last_login_timestamp"});
  p.ruleset = r.Text(reply, {"ruleset", "name"});
  p.activeSpec = r.Text(reply, {"active_spec", "name"});
  p.activeTitle = r.Text(reply, {"active_title", "name"});
  p.experience = r.Int(reply, {"experience"});
  if (Status s = r.status(); !s.ok()) return s.error();
  return p;
}

Result<std::vector<Item>> ItemsFromReply(const json::Json& reply) {
  ReplyReader r("equipment");
  std::vector<Item> items;
  if (const json::Json* list = r.List(reply, {"equipped_items"})) {
    // Items are appended in reply order; they all share one reader, so one bad item fails the
    // whole list.
    for (const json::Json& e : *list) items.push_back(ItemFrom(r, e));
  }
  if (Status s = r.status(); !s.ok()) return s.error();
  return items;
}

Result<contract::Stats> StatsFromReply(const json::Json& reply) {
  ReplyReader r("statistics");
  contract::Stats s;
  s.healthMax = r.Number(reply, {"health"});
  s.powerMax = r.Number(reply, {"power"});
  // Power type names are upper-cased, so Rage becomes RAGE.
  s.powerType = Upper(r.Text(reply, {"power_type", "name"}));
  // Primary stats take the effective value, not the base: strength with base 44 and effective 60
  // gives 60.
  s.str = r.Number(reply, {"strength", "effective"});
  s.agi = r.Number(reply, {"agility", "effective"});
  s.int_ = r.Number(reply, {"intellect", "effective"});
  s.sta = r.Number(reply, {"stamina", "effective"});
  s.spi = r.Number(reply, {"spirit", "effective"});
  s.armor = r.Number(reply, {"armor", "effective"});
  s.attackPower = r.Number(reply, {"attack_power"});
  s.rangedAttackPower = r.Number(reply, {"ranged_attack_power"});
  s.spellPower = r.Number(reply, {"spell_power"});
  s.healing = r.Number(reply, {"spell_healing"});
  s.crit = r.Number(reply, {"melee_crit", "value"});
  s.hit = r.Number(reply, {"melee_hit", "value"});
  s.spellCrit = r.Number(reply, {"spell_crit", "value"});
  s.dodge = r.Number(reply, {"dodge", "value"});
  s.parry = r.Number(reply, {"parry", "value"});
  s.block = r.Number(reply, {"block", "value"});
  s.mainHandDps = r.Number(reply, {"main_hand_dps"});
  s.mainHandSpeed = r.Number(reply, {"main_hand_speed"});
  s.offHandDps = r.Number(reply, {"off_hand_dps"});
  s.offHandSpeed = r.Number(reply, {"off_hand_speed"});
  if (Status status = r.status(); !status.ok()) return status.error();
  return s;
}

Media MediaFromReply(const json::Json& reply, const Endpoints& endpoints) {
  ReplyReader r("media");
  Media media;
  if (const json::Json* assets = r.List(reply, {"assets"})) {
    for (const json::Json& asset : *assets) {
      std::string key = r.Text(asset, {"key"});
      std::string value = r.Text(asset, {"value"});
      // An asset is kept only if it has a non-empty key and an address AllowedImageURL accepts;
      // for a repeated key, the last accepted value wins.
      if (!key.empty() && AllowedImageURL(value, endpoints)) media[key] = std::move(value);
    }
  }
  return media;
}

}  // namespace kv::bnet
