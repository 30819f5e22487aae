/*
 * Checks the RFC 3339 text against fixed instants with TZ set to Europe/Berlin, so the local
 * offset is known: +01:00 in December and +02:00 in July.
 */
#include "base/time_text.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

namespace kv {
namespace {

using namespace std::chrono;

class TimeTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
};

TEST_F(TimeTextTest, FormatsLikeGo) {
  // 05:06:07.120 UTC: the fraction's trailing zero is dropped to ".12", and Berlin's winter offset
  // gives 06:06:07+01:00 for local text.
  const SystemTime t = sys_days(2026y / 12 / 14) + 5h + 6min + 7s + 120ms;
  EXPECT_EQ(FormatRFC3339Nano(t, Zone::kUtc), "2026-12-14T05:06:07.12Z");
  EXPECT_EQ(FormatRFC3339Nano(t), "2026-12-14T06:06:07.12+01:00");
  EXPECT_EQ(FormatRFC3339Nano(SystemTime{}), "0001-01-01T00:00:00Z");
  EXPECT_EQ(FormatClock(t), "06:06:07");
}

TEST_F(TimeTextTest, ParsesAndRejects) {
  const SystemTime t = sys_days(2026y / 7 / 1) + 12h;
  EXPECT_EQ(*ParseRFC3339("2026-07-01T14:00:00+02:00"), t);
  EXPECT_EQ(*ParseRFC3339("2026-07-01T12:00:00Z"), t);
  EXPECT_EQ(*ParseRFC3339("0001-01-01T00:00:00Z"), SystemTime{});
  EXPECT_EQ(*ParseRFC3339(FormatRFC3339Nano(t + 5ns)), t + 5ns);
  // Besides malformed text and impossible dates, one second after the zero time and the last
  // second of year 9999 are expected to fail too.
  for (const char* bad : {"", "2026-07-01", "2026-13-01T00:00:00Z", "2026-02-30T00:00:00Z",
                          "2026-07-01T12:00:00", "2026-07-01T12:00:00Zjunk",
                          "0001-01-01T00:00:01Z", "9999-12-31T23:59:59Z"}) {
    EXPECT_FALSE(ParseRFC3339(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace kv
