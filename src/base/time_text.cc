/*
 * Formats time points as RFC 3339 and as local display texts, and parses RFC 3339 back, matching
 * Go's output. Each formatter goes through Split, which breaks a time point into calendar fields,
 * a zone offset and nanoseconds. ParseRFC3339 checks fixed character positions, then converts
 * through std::chrono's civil calendar. The JSON codec for Timestamp decodes through ParseRFC3339.
 */
#include "base/time_text.h"

#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "base/civil_time.h"

namespace kv {
namespace {

struct Parts {
  std::tm tm{};
  long offset = 0;  // seconds east of UTC
  int64_t nanos = 0;
};

Parts Split(SystemTime time, Zone zone) {
  using namespace std::chrono;
  const auto since = time.time_since_epoch();
  auto secs = duration_cast<seconds>(since);
  auto nanos = duration_cast<nanoseconds>(since - secs).count();
  // Truncation toward zero leaves negative nanoseconds before 1970: -0.5 s splits into 0 s and
  // -500000000 ns, which becomes -1 s and 500000000 ns here.
  if (nanos < 0) {
    nanos += 1000000000;
    secs -= seconds(1);
  }
  const std::time_t t = static_cast<std::time_t>(secs.count());
  const CivilTime civil = zone == Zone::kUtc ? ToCivilUtc(t) : ToCivilLocal(t);
  Parts p{civil.tm, civil.offset, nanos};
  return p;
}

}  // namespace

std::string FormatRFC3339Nano(SystemTime time, Zone zone) {
  // The default time point prints as Go's zero time, not as 1970.
  if (time == SystemTime{}) return "0001-01-01T00:00:00Z";
  const Parts p = Split(time, zone);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", p.tm.tm_year + 1900,
                                p.tm.tm_mon + 1, p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min,
                                p.tm.tm_sec);
  if (p.nanos != 0) {
    std::string frac = fmt::format("{:09}", p.nanos);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    out += '.' + frac;
  }
  // Only whole minutes of the offset are printed: -19800 s gives -05:30.
  if (zone == Zone::kUtc || p.offset == 0) {
    out += 'Z';
  } else {
    const long a = p.offset < 0 ? -p.offset : p.offset;
    out += fmt::format("{}{:02}:{:02}", p.offset < 0 ? '-' : '+', a / 3600, (a / 60) % 60);
  }
  return out;
}

std::string FormatClock(SystemTime time) {
  const Parts p = Split(time, Zone::kLocal);
  return fmt::format("{:02}:{:02}:{:02}", p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec);
}

std::string FormatDateMinute(SystemTime time) {
  const Parts p = Split(time, Zone::kLocal);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", p.tm.tm_year + 1900, p.tm.tm_mon + 1,
                     p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min);
}

std::string FormatLogStamp(SystemTime time) {
  const Parts p = Split(time, Zone::kLocal);
  return fmt::format("{:04}/{:02}/{:02} {:02}:{:02}:{:02}", p.tm.tm_year + 1900, p.tm.tm_mon + 1,
                     p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec);
}

Result<SystemTime> ParseRFC3339(std::string_view s) {
  const auto bad = [&] { return Error(fmt::format("parsing time \"{}\": not RFC 3339", s)); };
  auto digits = [&](size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      out = out * 10 + (s[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second;
  // The length check rejects short input before s[4] through s[18] are read; 20 characters is the
  // shortest valid form, ending in Z.
  if (!digits(0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(5, 2, month) ||
      s[7] != '-' || !digits(8, 2, day) || (s[10] != 'T' && s[10] != 't') ||
      !digits(11, 2, hour) || s[13] != ':' || !digits(14, 2, minute) || s[16] != ':' ||
      !digits(17, 2, second)) {
    return bad();
  }
  // Second 60 is let through for a leap second; whether the day fits the month is checked by
  // date.ok() below.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return bad();
  }
  size_t pos = 19;
  int64_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int count = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Digits past the ninth are read but dropped, and fewer digits are scaled up, so .5 gives
      // 500000000.
      if (count < 9) nanos = nanos * 10 + (s[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return bad();
    for (; count < 9; ++count) nanos *= 10;
  }
  long offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    // pos + 3 >= s.size() guards the read of s[pos + 3]; digits checks its own bounds.
    if (!digits(pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !digits(pos + 4, 2, om)) {
      return bad();
    }
    offset = (oh * 3600L + om * 60L) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return bad();
  }
  // Any text after the zone makes the whole string invalid.
  if (pos != s.size()) return bad();
  using namespace std::chrono;
  // The zero-time text maps back to the default time point, so formatting and parsing round trip.
  if (year == 1 && month == 1 && day == 1 && hour == 0 && minute == 0 && second == 0 &&
      nanos == 0 && offset == 0) {
    return SystemTime{};  // Go's zero time
  }
  const auto date = year_month_day(std::chrono::year(year), std::chrono::month(month),
                                   std::chrono::day(day));
  // Rejects dates such as February 30 that pass the range checks above.
  if (!date.ok()) return bad();
  const auto secs = (sys_days(date) + hours(hour) + minutes(minute) + seconds(second) -
                     seconds(offset)).time_since_epoch().count();
  // Nanosecond time points reach about 292 years either side of 1970.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000000000 - 1;
  // One second of margin leaves room for adding the nanoseconds.
  if (secs > kLimit || secs < -kLimit) {
    return Error(fmt::format("parsing time \"{}\": year out of range", s));
  }
  return SystemTime(duration_cast<SystemTime::duration>(seconds(secs) + nanoseconds(nanos)));
}

}  // namespace kv

namespace kv::json {

Status Codec<Timestamp>::Decode(const Json& in, Timestamp& out, const Path& path) {
  // A JSON null leaves out unchanged.
  if (in.is_null()) return Ok();
  if (!in.is_string()) return TypeError(in, "time.Time", path);
  auto parsed = ParseRFC3339(in.get<std::string>());
  if (!parsed) return parsed.error();
  out.time = *parsed;
  return Ok();
}

}  // namespace kv::json
