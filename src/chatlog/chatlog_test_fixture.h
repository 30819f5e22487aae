// What the chat-log tests share: the local time zone fixed to Central
// European time with its summer rule (written out, so that no time zone
// database is needed) and instants given in UTC.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <ctime>
#include <string>

#include "base/time_text.h"

namespace kv::chatlog {

inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

inline SystemTime Utc(int year, int month, int day, int hour, int minute, int second, int millis = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return SystemTime(std::chrono::seconds(timegm(&tm))) + std::chrono::milliseconds(millis);
}

// Runs each test in Berlin time and puts the old zone back afterwards.
class BerlinTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = getenv("TZ");
    had_tz_ = old != nullptr;
    if (had_tz_) old_tz_ = old;
    setenv("TZ", kBerlin, 1);
    tzset();
  }
  void TearDown() override {
    if (had_tz_) {
      setenv("TZ", old_tz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // 22:00 local on 12 April 2026 (summer time, UTC+2).
  const SystemTime now_ = Utc(2026, 4, 12, 20, 0, 0);

 private:
  bool had_tz_ = false;
  std::string old_tz_;
};

}  // namespace kv::chatlog
