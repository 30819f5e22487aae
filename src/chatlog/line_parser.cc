#include "chatlog/line_parser.h"

#include <re2/re2.h>

#include <charconv>
#include <chrono>
#include <ctime>

#include "base/civil_time.h"
#include "base/go_text.h"

namespace kv::chatlog {
namespace {

using re2::RE2;
using re2::StringPiece;

// Patterns run over bytes (Latin-1 mode), so that a stray invalid UTF-8 byte
// in a message is matched like any other character instead of failing the
// whole line; on valid UTF-8 the patterns below match exactly as they would
// over runes.
RE2::Options ByteOptions() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  return options;
}

// "gain N experience. (+R exp Rested bonus)": the end of a kill's message
// ("X dies, you gain ...") and of a plain one ("You gain ...").
constexpr std::string_view kGainRule = R"(gain ([\d,]+) experience\.?(?: \(\+([\d,]+) exp Rested bonus\))?)";

struct Patterns {
  const RE2::Options options = ByteOptions();
  const RE2 money_icon{R"(\|TInterface\\MoneyFrame\\UI-(Gold|Silver|Copper)Icon[^|]*\|t)", options};
  const RE2 codes{R"(\|c[0-9a-fA-F]{8}|\|r|\|H[^|]*\|h|\|h|\|T[^|]*\|t|\|A[^|]*\|a)", options};
  const RE2 chat{R"(^\[|^\S+ (?:says|yells|whispers): |^To \S+: )", options};
  const RE2 level{R"((?i)reached\s+\[?level\s+(\d{1,2})\]?)", options};
  const RE2 kill{"dies, you " + std::string(kGainRule), options};
  const RE2 gain{"^You " + std::string(kGainRule), options};
  const RE2 gained{R"(^Experience gained: ([\d,]+)\.?)", options};
  const RE2 discovered{R"(^Discovered (.+?): ([\d,]+) experience gained)", options};
  const RE2 accepted{R"(^Quest accepted: (.+?)\.?$)", options};
  const RE2 loot{R"(^(?:You loot|Your share of the loot is|Received) (.+?)\.?$)", options};
  const RE2 channel{R"(^(?:Changed|Joined) Channel: \[\d+\. (?:General|LocalDefense) - (.+?)\])", options};
  const RE2 completed{R"(^(.+) completed\.$)", options};
  const RE2 coin{R"((\d+) (Gold|Silver|Copper))", options};
};

const Patterns& GetPatterns() {
  static const Patterns* const patterns = new Patterns();
  return *patterns;
}

StringPiece Piece(std::string_view s) { return StringPiece(s.data(), s.size()); }
std::string_view View(const StringPiece& s) { return std::string_view(s.data(), s.size()); }

// A number of the log: commas removed, base 10; 0 when it does not read.
int64_t atoi(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text) {
    if (c != ',') digits += c;
  }
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  if (ec != std::errc() || ptr != end) return 0;
  return value;
}

// White space as Go's unicode.IsSpace sees it.
bool IsSpaceRune(char32_t r) {
  switch (r) {
    case '\t': case '\n': case '\v': case '\f': case '\r': case ' ':
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    size_t width = 0;
    if (!IsSpaceRune(decode_rune(s, width))) break;
    s.remove_prefix(width);
  }
  while (!s.empty()) {
    size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
      --start;
    }
    size_t width = 0;
    const char32_t r = decode_rune(s.substr(start), width);
    if (start + width != s.size() || !IsSpaceRune(r)) break;
    s.remove_suffix(width);
  }
  return s;
}

struct LineClock {
  int month, day, hour, minute, second, millis;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The white space of the patterns' \s.
bool IsPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Reads between `min` and `max` digits at `at`; false when fewer than `min`.
bool Digits(std::string_view s, size_t& at, size_t min, size_t max, int& value) {
  value = 0;
  size_t n = 0;
  while (n < max && at < s.size() && IsDigit(s[at])) {
    value = value * 10 + (s[at] - '0');
    ++at;
    ++n;
  }
  return n >= min;
}

bool Expect(std::string_view s, size_t& at, char c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

// Splits a line into its time stamp and message. Matches exactly what
// ^(\d{1,2})/(\d{1,2}) (\d{1,2}):(\d{2}):(\d{2})(?:\.(\d{1,3}))?\s+(.*)$
// matches, written out by hand since every line of the log passes here: the
// fraction's digits followed by zeros, cut to three, give the milliseconds.
bool SplitStamp(std::string_view line, LineClock& clock, std::string_view& message) {
  size_t at = 0;
  if (!Digits(line, at, 1, 2, clock.month) || !Expect(line, at, '/') ||
      !Digits(line, at, 1, 2, clock.day) || !Expect(line, at, ' ') ||
      !Digits(line, at, 1, 2, clock.hour) || !Expect(line, at, ':') ||
      !Digits(line, at, 2, 2, clock.minute) || !Expect(line, at, ':') ||
      !Digits(line, at, 2, 2, clock.second)) {
    return false;
  }
  clock.millis = 0;
  if (at < line.size() && line[at] == '.') {
    ++at;
    const size_t start = at;
    if (!Digits(line, at, 1, 3, clock.millis)) return false;
    for (size_t n = at - start; n < 3; ++n) clock.millis *= 10;  // ".5" is 500 ms
  }
  if (at >= line.size() || !IsPatternSpace(line[at])) return false;
  while (at < line.size() && IsPatternSpace(line[at])) ++at;
  message = line.substr(at);
  return message.find('\n') == std::string_view::npos;
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Whether `s` holds "reached" in any letter case.
bool ContainsReached(std::string_view s) {
  constexpr std::string_view kWord = "reached";
  for (size_t at = 0; at + kWord.size() <= s.size(); ++at) {
    size_t k = 0;
    while (k < kWord.size() && (s[at + k] | 0x20) == kWord[k]) ++k;
    if (k == kWord.size()) return true;
  }
  return false;
}

// Cheap tests of literals the patterns require, so that the patterns only
// run on messages that can match them.
bool MayBeChat(std::string_view m) {
  return m.starts_with("[") || m.starts_with("To ") || Contains(m, " says: ") || Contains(m, " yells: ") ||
         Contains(m, " whispers: ");
}

std::time_t ToUnix(const LineClock& c, int year, Zone zone) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = c.month - 1;  // out-of-range fields roll over, as the game's dates never do
  tm.tm_mday = c.day;
  tm.tm_hour = c.hour;
  tm.tm_min = c.minute;
  tm.tm_sec = c.second;
  tm.tm_isdst = -1;
  return zone == Zone::kUtc ? FromCivilUtc(tm) : std::mktime(&tm);
}

SystemTime LineTime(const LineClock& c, SystemTime now, Zone zone) {
  using namespace std::chrono;
  const std::time_t now_unix = floor<seconds>(now).time_since_epoch().count();
  const std::tm now_tm = (zone == Zone::kUtc ? ToCivilUtc(now_unix) : ToCivilLocal(now_unix)).tm;
  const int year = now_tm.tm_year + 1900;
  const auto at = [&](int y) {
    return SystemTime(seconds(ToUnix(c, y, zone))) + milliseconds(c.millis);
  };
  SystemTime t = at(year);
  if (t > now + hours(48)) t = at(year - 1);
  return t;
}

}  // namespace

std::optional<Event> Parse(std::string_view line, SystemTime now, Zone zone) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  LineClock clock{};
  std::string_view text;
  if (!SplitStamp(line, clock, text)) return std::nullopt;

  const Patterns& p = GetPatterns();
  std::string cleaned;
  std::string_view message = text;
  if (text.find('|') != std::string_view::npos) {
    cleaned.assign(text.data(), text.size());
    RE2::GlobalReplace(&cleaned, p.money_icon, R"( \1)");
    RE2::GlobalReplace(&cleaned, p.codes, "");
    message = cleaned;
  }
  message = TrimSpace(message);
  const StringPiece msg = Piece(message);
  if (MayBeChat(message) && RE2::PartialMatch(msg, p.chat)) return std::nullopt;

  const bool has_colon = message.find(':') != std::string_view::npos;
  Event event;
  StringPiece a, b;
  if (!has_colon && ContainsReached(message) && RE2::PartialMatch(msg, p.level, &a)) {
    event.Kind = EventKind::kLevel;
    event.N = atoi(View(a));
  } else if (const bool kill =
                 Contains(message, "dies, you gain ") && RE2::PartialMatch(msg, p.kill, &a, &b);
             kill || (message.starts_with("You gain ") && RE2::PartialMatch(msg, p.gain, &a, &b))) {
    event.Kind = EventKind::kExperience;
    event.N = atoi(View(a));
    event.Rested = atoi(View(b));
    event.Kill = kill;
  } else if (message.starts_with("Experience gained: ") && RE2::PartialMatch(msg, p.gained, &a)) {
    event.Kind = EventKind::kExperience;
    event.N = atoi(View(a));
  } else if (message.starts_with("Discovered ") && RE2::PartialMatch(msg, p.discovered, &a, &b)) {
    event.Kind = EventKind::kExperience;
    event.N = atoi(View(b));
    event.Text = std::string(View(a));
  } else if (message.starts_with("Quest accepted: ") && RE2::PartialMatch(msg, p.accepted, &a)) {
    event.Kind = EventKind::kQuestAccepted;
    event.Text = std::string(View(a));
  } else if ((message.starts_with("You loot ") || message.starts_with("Your share of the loot is ") ||
              message.starts_with("Received ")) &&
             RE2::PartialMatch(msg, p.loot, &a)) {
    // A loot message without money (an item) is no event at all.
    const int64_t copper = coins(View(a));
    if (copper <= 0) return std::nullopt;
    event.Kind = EventKind::kMoney;
    event.N = copper;
  } else if ((message.starts_with("Changed Channel: [") || message.starts_with("Joined Channel: [")) &&
             RE2::PartialMatch(msg, p.channel, &a)) {
    event.Kind = EventKind::kZone;
    event.Text = std::string(View(a));
  } else if (!has_colon && !message.starts_with("[") && message.ends_with(" completed.") &&
             RE2::PartialMatch(msg, p.completed, &a)) {
    event.Kind = EventKind::kQuestCompleted;
    event.Text = std::string(View(a));
  } else {
    return std::nullopt;
  }
  event.At = LineTime(clock, now, zone);
  return event;
}

int64_t coins(std::string_view text) {
  const Patterns& p = GetPatterns();
  StringPiece input = Piece(text);
  StringPiece amount, coin;
  uint64_t total = 0;  // absurd amounts wrap around instead of overflowing
  while (RE2::FindAndConsume(&input, p.coin, &amount, &coin)) {
    const uint64_t n = static_cast<uint64_t>(atoi(View(amount)));
    const uint64_t unit = coin == "Gold" ? 10000 : coin == "Silver" ? 100 : 1;
    total += n * unit;
  }
  return static_cast<int64_t>(total);
}

}  // namespace kv::chatlog
