// Helpers of the report's tests: builders of input rows and a fixed local
// time zone. Test-only; the time zone is process-wide, so tests that use it
// run one at a time.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "contract/snapshot_parts.h"
#include "report/rows.h"

namespace kv::report::testing {

// Sets the local time zone (TZ) for the life of the object, then restores
// the one before.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// Leak minutes of an addon row, in the week log's order.
struct Leaks {
  int deaths = 0;
  double dead = 0, taxi = 0, run = 0, low_zone = 0, dungeon = 0;
};

inline contract::WeekDay DayRow(std::string day, int level, double minutes, int64_t xp,
                                Leaks leaks = {}) {
  contract::WeekDay row;
  row.day = std::move(day);
  row.level = level;
  row.minutes = minutes;
  row.xp = xp;
  row.deaths = leaks.deaths;
  row.deadMinutes = leaks.dead;
  row.taxiMinutes = leaks.taxi;
  row.runMinutes = leaks.run;
  row.lowZoneMinutes = leaks.low_zone;
  row.dungeonMinutes = leaks.dungeon;
  return row;
}

inline Row AddonRow(std::string day, int level, double minutes, int64_t xp, Leaks leaks = {}) {
  return Row{DayRow(std::move(day), level, minutes, xp, leaks), true};
}

inline Row SavesRow(std::string day, int level, double minutes, int64_t xp) {
  return Row{DayRow(std::move(day), level, minutes, xp), false};
}

}  // namespace kv::report::testing
