// A moment split into calendar fields (year, month, day, time of day) in UTC
// or in the machine's time zone, with that zone's offset at the moment: the
// one place that asks the system's time-zone rules. Safe from any thread.
#pragma once

#include <ctime>

namespace kv {

struct CivilTime {
  std::tm tm{};
  long offset = 0;  // seconds east of UTC
};

CivilTime ToCivilUtc(std::time_t t);
CivilTime ToCivilLocal(std::time_t t);

}  // namespace kv
