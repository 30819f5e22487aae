#include "app/phone_sync.h"

#include <gtest/gtest.h>

namespace kv::app {
namespace {

using namespace std::chrono_literals;

TEST(PhoneSyncTest, SameUploadIsSentAgainOnlyAfterSixHours) {
  SystemTime now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 14);
  PhoneState phone([&] { return now; });
  const std::string a = PhoneDigest(R"({"characters":[1]})");
  const std::string b = PhoneDigest(R"({"characters":[2]})");
  EXPECT_TRUE(phone.Due(a));  // nothing sent since the start
  phone.Sent(a);
  EXPECT_FALSE(phone.Due(a));
  EXPECT_TRUE(phone.Due(b));
  now += 6h - 1s;
  EXPECT_FALSE(phone.Due(a));
  now += 1s;
  EXPECT_TRUE(phone.Due(a));
  phone.Sent(a);
  EXPECT_FALSE(phone.Due(a));
  phone.Forget();  // the player switched the page off and on
  EXPECT_TRUE(phone.Due(a));
}

TEST(PhoneSyncTest, SuccessClearsTheErrorAndStampsTheTime) {
  SystemTime now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 14);
  PhoneState phone([&] { return now; });
  EXPECT_EQ(phone.SentAt(), 0);
  phone.Failed("can't reach Wayloom");
  EXPECT_EQ(phone.LastError(), "can't reach Wayloom");
  phone.Sent(PhoneDigest("{}"));
  EXPECT_EQ(phone.LastError(), "");
  EXPECT_EQ(phone.SentAt(), std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
}

TEST(PhoneSyncTest, DigestIsLowercaseHexSHA256) {
  EXPECT_EQ(PhoneDigest(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(PhoneDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(PhoneSyncTest, SyncsStartFifteenSecondsApart) {
  const auto start = std::chrono::steady_clock::time_point(100s);
  const struct {
    std::optional<std::chrono::steady_clock::time_point> last;
    std::chrono::steady_clock::time_point now;
    std::chrono::steady_clock::duration want;
  } cases[] = {
      {std::nullopt, start, 0s},          // the first sync goes at once
      {start, start + 1s, 14s},           // a burst right after one: the rest of the 15 seconds
      {start, start + 5s, 10s},           // changed data 5 seconds later goes 15 seconds after the first
      {start, start + 15s, 0s},
      {start, start + 300s, 0s},          // the 5-minute look
  };
  for (const auto& c : cases) EXPECT_EQ(SpacingWait(c.last, c.now), c.want);
}

}  // namespace
}  // namespace kv::app
