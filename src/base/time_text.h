// Time stamps as text, the way Go writes time.Time: RFC 3339 with the
// fraction's trailing zeros dropped and the local offset (or "Z" for UTC).
// The local zone follows TZ. Pure functions, safe from any thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "base/json_record.h"
#include "base/result.h"

namespace kv {

using SystemTime = std::chrono::system_clock::time_point;

enum class Zone { kLocal, kUtc };

// "2026-12-14T05:06:07.123456789+01:00"; the zero SystemTime{} is written as
// Go's zero time "0001-01-01T00:00:00Z".
std::string FormatRFC3339Nano(SystemTime time, Zone zone = Zone::kLocal);
Result<SystemTime> ParseRFC3339(std::string_view text);

// "HH:MM:SS" of the local time of day.
std::string FormatClock(SystemTime time);
// "2026-03-14 09:05" in local time.
std::string FormatDateMinute(SystemTime time);
// "2026/03/14 09:05:07" in local time, as the standard logger stamps lines.
std::string FormatLogStamp(SystemTime time);

// A time stamp field of a record: written as RFC 3339 text.
struct Timestamp {
  SystemTime time{};
  Zone zone = Zone::kLocal;
  bool IsZero() const { return time == SystemTime{}; }
};

}  // namespace kv

namespace kv::json {

template <>
struct Codec<Timestamp> {
  static void Encode(const Timestamp& v, Writer& out) {
    out.String(FormatRFC3339Nano(v.time, v.zone));
  }
  static Status Decode(const Json& in, Timestamp& out, const Path& path);
  static bool Empty(const Timestamp&) { return false; }
};

}  // namespace kv::json
