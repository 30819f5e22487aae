/*
 * Turns a game Snapshot into the JSON text the prompts read. StateText copies the snapshot into
 * GameState, clearing the character key, the world position and plan step targets and zeroing
 * icons. It then encodes the copy. moneyJSON then rewrites each number under a known money key as
 * a game-money string, through ScaledAmount and FormatCopper. MoneyRewriter walks text already
 * accepted as JSON, token by token, copying everything else as it stands. If acceptance or the
 * rewrite fails, the input is returned untouched.
 */
#include "advisor/state_text.h"

#include <array>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "base/json_record.h"
#include "contract/clean.h"

namespace kv::advisor {

using contract::Snapshot;
using json::Json;

namespace {

// ---- the game state object ----

// The Snapshot as the prompts see it; members in the order they are written.
struct GameState {
  contract::Character character;
  std::string mode;
  contract::Location location;
  std::vector<contract::Quest> quests;
  std::vector<contract::Pickup> pickups;
  contract::Plan korvelPlan;
  std::vector<contract::GearItem> gear;
  std::vector<contract::Upgrade> bagUpgrades;
  std::optional<contract::Bags> bags;
  std::optional<contract::Farm> farm;
  std::optional<contract::Auction> auctionHouse;
  std::optional<contract::Kills> kills;
  std::optional<contract::Stats> characterStats;
  std::vector<contract::QuestReward> questRewards;
  std::vector<std::string> unreadable;
  std::optional<contract::SinceSave> sinceLastSave;
};
// The field order here sets the order of the written object. kOmitEmpty members vanish when empty,
// while character, location and korvelPlan are always written.
KV_JSON_FIELDS(GameState,
    json::Field("character", &GameState::character),
    json::Field("mode", &GameState::mode, json::kOmitEmpty),
    json::Field("location", &GameState::location),
    json::Field("quests", &GameState::quests, json::kOmitEmpty),
    json::Field("pickups", &GameState::pickups, json::kOmitEmpty),
    json::Field("korvelPlan", &GameState::korvelPlan),
    json::Field("gear", &GameState::gear, json::kOmitEmpty),
    json::Field("bagUpgrades", &GameState::bagUpgrades, json::kOmitEmpty),
    json::Field("bags", &GameState::bags, json::kOmitEmpty),
    json::Field("farm", &GameState::farm, json::kOmitEmpty),
    json::Field("auctionHouse", &GameState::auctionHouse, json::kOmitEmpty),
    json::Field("kills", &GameState::kills, json::kOmitEmpty),
    json::Field("characterStats", &GameState::characterStats, json::kOmitEmpty),
    json::Field("questRewards", &GameState::questRewards, json::kOmitEmpty),
    json::Field("unreadable", &GameState::unreadable, json::kOmitEmpty),
    json::Field("sinceLastSave", &GameState::sinceLastSave, json::kOmitEmpty))

// ---- money members ----

// How many decimal places the number under a money key is shifted to give
// copper: copper keys 0, silver keys 2, gold keys 4.
std::optional<int> MoneyShift(std::string_view key) {
  // Names match at any depth, in whatever object holds them, so every numeric "low" or "price"
  // anywhere is read as copper.
  static const std::set<std::string_view> kCopper = {
      "money", "moneyGained", "startMoney", "coin", "avgCoin", "valuePerCorpse", "sell",
      "price", "market", "low", "vendor", "cost", "short"};
  static const std::set<std::string_view> kGold = {
      "gold", "goldLeft", "targetGold", "accountGold", "goldGained", "goldPerDay",
      "goldPerHourPlayed", "goldEach", "sellGold", "costGold", "profitGold"};
  if (kCopper.contains(key)) return 0;
  // "gold": 412.3 gets shift 4, so ScaledAmount yields 4123000 copper.
  if (kGold.contains(key)) return 4;
  if (key == "silverPerCorpse") return 2;
  return std::nullopt;
}

// The largest magnitude an int64 holds; larger amounts saturate at the ends of int64.
constexpr uint64_t kMaxMagnitude = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// The JSON number `literal` times 10^shift, rounded half away from zero to a
// whole amount. The arithmetic is done on the decimal digits, so 412.3 gold
// is exactly 4123000 copper; amounts beyond 64 bits stop at the nearest end.
int64_t ScaledAmount(std::string_view literal, int shift) {
  bool negative = false;
  size_t i = 0;
  if (i < literal.size() && literal[i] == '-') {
    negative = true;
    ++i;
  }
  std::string digits;
  int64_t exponent = shift;
  // All digits go into one string, and each fraction digit lowers the exponent by one. 412.3 with
  // shift 4 gives digits "4123" and exponent 3.
  for (; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) digits += literal[i];
  if (i < literal.size() && literal[i] == '.') {
    for (++i; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
      digits += literal[i];
      --exponent;
    }
  }
  if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < literal.size() && (literal[i] == '+' || literal[i] == '-')) {
      exp_negative = literal[i] == '-';
      ++i;
    }
    int64_t e = 0;
    for (; i < literal.size() && literal[i] >= '0' && literal[i] <= '9'; ++i) {
      // Exponent digits stop accumulating near a billion so `e` cannot overflow. A huge exponent
      // still ends in saturation or zero.
      if (e < 1'000'000'000) e = e * 10 + (literal[i] - '0');
    }
    exponent += exp_negative ? -e : e;
  }
  const size_t first = digits.find_first_not_of('0');
  // No non-zero digit means zero whatever the exponent or sign, so "-0.0" gives 0.
  if (first == std::string::npos) return 0;
  digits.erase(0, first);

  // Split into the whole part and the first dropped digit.
  std::string whole;
  bool round_up = false;
  if (exponent >= 0) {
    // More than 19 digits cannot fit under int64 max, so a 20-digit string forces the overflow
    // path below.
    if (static_cast<int64_t>(digits.size()) + exponent > 19) {
      whole = std::string(20, '9');  // certainly too large
    } else {
      // Digits "4123" with exponent 3 give whole "4123000".
      whole = digits + std::string(static_cast<size_t>(exponent), '0');
    }
  } else {
    const int64_t dropped = -exponent;
    if (dropped >= static_cast<int64_t>(digits.size())) {
      // When every digit is dropped, only a drop of exactly all of them lets the first digit
      // round. 0.5 copper gives 1, and 0.05 gives 0.
      round_up = dropped == static_cast<int64_t>(digits.size()) && digits[0] >= '5';
    } else {
      const size_t keep = digits.size() - static_cast<size_t>(dropped);
      whole = digits.substr(0, keep);
      // Only the first dropped digit decides: 1.49 gives 1 and 1.5 gives 2. Rounding is on the
      // magnitude, so -1.5 gives -2.
      round_up = digits[keep] >= '5';
    }
  }
  uint64_t magnitude = 0;
  bool overflow = whole.size() > 19;
  for (char c : whole) {
    if (overflow) break;
    magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
  }
  // Rounding up can push a 19-digit value past kMaxMagnitude; the next check catches that.
  if (!overflow && round_up) ++magnitude;
  if (overflow || magnitude > kMaxMagnitude) {
    return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
}

// A rewriter over JSON text already known to be valid: it copies every
// token as it stands except the numbers under money keys.
class MoneyRewriter {
 public:
  explicit MoneyRewriter(std::string_view text) : text_(text) {}

  // Succeeds only when a single value fills the text, allowing whitespace around it; moneyJSON
  // falls back to the original text on false.
  bool Rewrite(std::string& out) {
    SkipSpace();
    if (!Value(out)) return false;
    SkipSpace();
    return pos_ == text_.size();
  }

 private:
  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  bool Value(std::string& out) {
    SkipSpace();
    if (pos_ >= text_.size()) return false;
    switch (text_[pos_]) {
      case '{':
        return Object(out);
      case '[':
        return Array(out);
      default: {
        std::string_view token;
        if (!Scalar(token)) return false;
        out += token;
        return true;
      }
    }
  }

  // A string, number or literal, as it stands.
  bool Scalar(std::string_view& token) {
    const size_t start = pos_;
    // Strings are copied raw, escapes intact. A backslash skips the next byte so that \" does not
    // end the string.
    if (text_[pos_] == '"') {
      for (++pos_; pos_ < text_.size() && text_[pos_] != '"'; ++pos_) {
        if (text_[pos_] == '\\') ++pos_;
      }
      if (pos_ >= text_.size()) return false;
      ++pos_;
    } else {
      // Numbers and literals run to the next delimiter or whitespace; the text was already
      // accepted as JSON, so no grammar check is made here.
      while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
             text_[pos_] != ']' && text_[pos_] != ' ' && text_[pos_] != '\t' &&
             text_[pos_] != '\n' && text_[pos_] != '\r') {
        ++pos_;
      }
    }
    token = text_.substr(start, pos_ - start);
    return !token.empty();
  }

  bool Array(std::string& out) {
    ++pos_;  // [
    out += '[';
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      out += ']';
      return true;
    }
    while (true) {
      if (!Value(out)) return false;
      SkipSpace();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == ']') {
        ++pos_;
        out += ']';
        return true;
      }
      if (text_[pos_] != ',') return false;
      ++pos_;
      out += ',';
    }
  }

  bool Object(std::string& out) {
    ++pos_;  // {
    out += '{';
    SkipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      out += '}';
      return true;
    }
    while (true) {
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return false;
      std::string_view raw_key;
      if (!Scalar(raw_key)) return false;
      // Keys are decoded so that escaped names still match MoneyShift. They are then written back
      // in json::Dump's form, which may escape differently from the input.
      auto key = json::Parse(raw_key);
      if (!key || !key->is_string()) return false;
      const std::string name = key->get<std::string>();
      out += json::Dump(Json(name));
      SkipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return false;
      ++pos_;
      out += ':';
      SkipSpace();
      if (pos_ >= text_.size()) return false;
      const char first = text_[pos_];
      // 'n' admits null, which becomes 0 copper, written "0c". Strings, objects and arrays under
      // money keys go through Value unchanged.
      const bool numeric = first == '-' || (first >= '0' && first <= '9') || first == 'n';
      const auto shift = MoneyShift(name);
      if (shift && numeric) {
        std::string_view token;
        if (!Scalar(token)) return false;
        const int64_t copper = token == "null" ? 0 : ScaledAmount(token, *shift);
        out += json::Dump(Json(FormatCopper(copper)));
      } else if (!Value(out)) {
        return false;
      }
      SkipSpace();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == '}') {
        ++pos_;
        out += '}';
        return true;
      }
      if (text_[pos_] != ',') return false;
      ++pos_;
      out += ',';
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

std::string GroupThousands(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of remaining digits is a multiple of three:
    // 1234567 gives "1,234,567".
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::string FormatCopper(int64_t copper) {
  const bool negative = copper < 0;
  // The magnitude of the smallest int64 does not fit an int64.
  const uint64_t a = negative ? uint64_t{0} - static_cast<uint64_t>(copper) : static_cast<uint64_t>(copper);
  // 4123456 copper is 412 gold, 34 silver and 56 copper, written "412g 34s 56c".
  const uint64_t gold = a / 10000;
  const uint64_t silver = (a / 100) % 100;
  const uint64_t rest = a % 100;
  std::string out;
  if (negative) out += '-';
  bool written = false;
  auto part = [&](std::string text, char unit) {
    if (written) out += ' ';
    out += text;
    out += unit;
    written = true;
  };
  if (gold > 0) part(GroupThousands(gold), 'g');
  // Zero silver is left out, so 10005 copper gives "1g 5c".
  if (silver >= 1) part(std::to_string(silver), 's');
  // Copper is written when non-zero or when nothing else was, so 0 gives "0c" and 10000 gives
  // "1g".
  if (rest > 0 || !written) part(std::to_string(rest), 'c');
  return out;
}

std::string moneyJSON(std::string_view text) {
  // Text that is not valid JSON comes back as it stands, as does text the rewriter rejects.
  if (!Json::accept(text.begin(), text.end())) return std::string(text);
  std::string out;
  // Extra room for the money strings, which usually run longer than the numbers they replace.
  out.reserve(text.size() + text.size() / 8);
  MoneyRewriter rewriter(text);
  if (!rewriter.Rewrite(out)) return std::string(text);
  return out;
}

std::vector<std::string> missingParts(const std::vector<std::string>& problems) {
  std::vector<std::string> parts;
  for (const std::string& problem : problems) {
    std::string_view name = problem;
    // Only the part before the first ':' names the problem: "bags: unreadable" gives "bags". Empty
    // names and names of 30 bytes or more are dropped.
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
      name = name.substr(0, colon);
    }
    name = contract::TrimSpace(name);
    if (!name.empty() && name.size() < 30) parts.emplace_back(name);
  }
  return parts;
}

std::string StateText(const Snapshot& snapshot) {
  // Fresh copies: the engine's Snapshot is never changed.
  GameState state;
  state.character = snapshot.character;
  // The character key, the world position, plan step targets and item icons are cleared in the
  // copy before encoding.
  state.character.key.clear();
  state.mode = snapshot.mode;
  state.location = snapshot.location;
  state.location.world.reset();
  state.quests = snapshot.quests;
  state.pickups = snapshot.pickups;
  state.korvelPlan = snapshot.plan;
  for (auto& step : state.korvelPlan.steps) step.at.reset();
  state.gear = snapshot.gear;
  for (auto& item : state.gear) item.icon = 0;
  state.bagUpgrades = snapshot.upgrades;
  for (auto& upgrade : state.bagUpgrades) upgrade.icon = 0;
  state.bags = snapshot.bags;
  state.farm = snapshot.farm;
  state.auctionHouse = snapshot.auction;
  state.kills = snapshot.kills;
  state.characterStats = snapshot.stats;
  state.questRewards = snapshot.questRewards;
  for (auto& reward : state.questRewards) {
    for (auto& item : reward.items) item.icon = 0;
  }
  state.unreadable = missingParts(snapshot.problems);
  state.sinceLastSave = snapshot.sinceSave;
  // json::Encode writes money as plain numbers; moneyJSON then turns the members under money keys
  // into game-money strings.
  return moneyJSON(json::Encode(state));
}

}  // namespace kv::advisor
