// A moment split into calendar fields (year, month, day, time of day) in UTC
// or in the machine's time zone, with that zone's offset at the moment, and
// back: the one place that asks the system's time-zone rules. Safe from any
// thread.
#pragma once

#include <ctime>

namespace kv {

struct CivilTime {
  std::tm tm{};
  long offset = 0;  // seconds east of UTC
  bool ok = true;   // false for a moment the C library cannot split (a far year)
};

CivilTime ToCivilUtc(std::time_t t);
CivilTime ToCivilLocal(std::time_t t);

// The moment of calendar fields read as UTC (timegm); out-of-range fields
// roll over.
std::time_t FromCivilUtc(std::tm tm);

}  // namespace kv
