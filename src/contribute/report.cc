/*
 * Turns each watched character's snapshot into the usage report's Character record, and encodes
 * the report with a content hash. Character ids are HMACs of the install and character key under
 * the local secret, so they can't be recomputed from names alone. Encode writes the report's JSON
 * without its closing brace, then appends the world tables by hand. The hash covers the same text,
 * but without the install and with characters sorted by id, so equal content hashes alike from any
 * install and in any order.
 */
#include "contribute/report.h"

#include <algorithm>

#include <sodium.h>

#include "contribute/digest.h"

namespace kv::contribute {

namespace {

// Free texts from the game are cut to kMaxTextBytes before they go into a report.
std::string Short(const std::string& text) { return CutText(text, kMaxTextBytes); }

template <class T>
std::optional<T> UnlessEmpty(std::optional<T> record) {
  // A record whose every field is omitted encodes to "{}" and is dropped, so an empty block leaves
  // no key behind.
  if (record && json::Encode(*record) == "{}") return std::nullopt;
  return record;
}

// The report's world data as the end of its JSON: each non-empty table
// after `usage`, then the closing brace.
std::string WorldText(const WorldData* world) {
  std::string text;
  if (world != nullptr) {
    for (size_t i = 0; i < kWorldTables.size(); ++i) {
      const auto& table = world->tables[i];
      if (table.empty()) continue;
      // Each table starts with a comma because it follows the head's last field.
      text += ",\"";
      text += kWorldTables[i];
      text += "\":{";
      bool first = true;
      for (const auto& [key, value] : table) {
        if (!first) text += ',';
        first = false;
        json::Writer(text).String(key);
        text += ':';
        // Values are appended as they stand, so each must already be JSON text; only the keys go
        // through the writer and are escaped.
        text += value;
      }
      text += '}';
    }
  }
  // The brace that HeadText took off closes the object here, with or without world data.
  text += '}';
  return text;
}

// The report's JSON up to its world data: without the closing brace.
std::string HeadText(const Report& report) {
  std::string head = json::Encode(report);
  // Drops the final "}" so the world tables can follow the report's own fields.
  head.pop_back();
  return head;
}

}  // namespace

std::string CharacterID(std::string_view secret, std::string_view install, std::string_view key) {
  unsigned char hash[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(install.data()), install.size());
  // The separator keeps install "ab" with key "c" apart from install "a" with key "bc".
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>("|"), 1);
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_final(&state, hash);
  // Only the first 8 bytes of the 32-byte HMAC are used: 16 hexadecimal digits.
  return LowerHex(hash, 8);
}

Character FromSnapshot(std::string_view secret, std::string_view install, const contract::Snapshot& snapshot,
                       const contract::Inbox* inbox) {
  const contract::Character& who = snapshot.character;
  Character c;
  c.id = CharacterID(secret, install, who.key);
  c.class_ = who.class_;
  c.race = who.race;
  c.faction = who.faction;
  c.level = who.level;
  c.xp = who.xp;
  c.xpMax = who.xpMax;
  c.rested = who.rested;
  c.money = who.money;
  c.spec = who.spec;
  if (who.talents) {
    TalentsReport talents;
    talents.unspent = who.talents->unspent;
    for (const auto& tree : who.talents->trees) talents.trees[Short(tree.name)] = tree.points;
    for (const auto& pick : who.talents->picks) talents.picks.push_back({Short(pick.name), pick.rank});
    c.talents = UnlessEmpty(std::optional(std::move(talents)));
  }
  c.professions = who.professions;
  c.hasMount = who.hasMount;
  const contract::Location& at = snapshot.location;
  // Location is sent only when known, meaning a map id or a zone name is present.
  if (at.mapID != 0 || !at.zone.empty()) {
    c.location = LocationReport{at.mapID, Short(at.zone), Short(at.subzone), at.x, at.y};
  }
  for (const auto& quest : snapshot.quests) {
    QuestReport q{quest.id, quest.level, quest.elite, quest.dungeon, quest.complete,
                  quest.failed, quest.xp, quest.mapID};
    // Objectives are summed: 3 of 8 and 1 of 2 give have 4, need 10.
    for (const auto& objective : quest.objectives) {
      q.have += objective.have;
      q.need += objective.need;
    }
    c.quests.push_back(q);
  }
  const contract::Plan& plan = snapshot.plan;
  // Pace is sent only when some rate or a hub is known.
  if (plan.xpPerHour != 0 || plan.sessionXPPerHour != 0 || plan.hub) {
    PaceReport pace{plan.xpPerHour, plan.sessionXPPerHour};
    if (plan.hub) {
      pace.hub = Short(plan.hub->name);
      pace.hubZone = Short(plan.hub->zone);
      pace.hubMin = plan.hub->minLevel;
      pace.hubMax = plan.hub->maxLevel;
    }
    c.pace = pace;
  }
  for (const auto& item : snapshot.gear) {
    c.gear.push_back({item.slot, item.itemID, item.quality, item.itemLevel, item.score});
  }
  c.stats = UnlessEmpty(snapshot.stats);
  if (snapshot.kills) c.session = UnlessEmpty(snapshot.kills->session);
  // Free bag slots are sent only when the snapshot knows the count.
  if (snapshot.bags && snapshot.bags->free) c.bagsFree = *snapshot.bags->free;
  if (inbox != nullptr && !inbox->status.empty()) {
    // Any non-empty status other than "ok" is reported as "error"; an empty status leaves advice
    // out.
    c.advice = AdviceReport{inbox->status == "ok" ? "ok" : "error", inbox->latency};
  }
  return c;
}

Encoded Encode(const Report& report) {
  // Built once and used for both the body and the hash.
  const std::string world = WorldText(report.world.get());
  Encoded out;
  out.body = HeadText(report) + world;
  // A copy for hashing: the install is cleared and characters are sorted by id (ties keep their
  // order). The hash therefore follows the content, not the sender or the engine's order.
  Report content = report;
  content.install.clear();
  std::stable_sort(content.characters.begin(), content.characters.end(),
                   [](const Character& a, const Character& b) { return a.id < b.id; });
  const std::string head = HeadText(content);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(head.data()), head.size());
  // Hashing the head and then the world gives the digest of their concatenation without building
  // it.
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(world.data()), world.size());
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  out.hash = LowerHex(digest, sizeof digest);
  return out;
}

}  // namespace kv::contribute
