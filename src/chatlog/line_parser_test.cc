/*
 * Checks Parse and coins against tables of cases. Messages puts each message behind one fixed
 * stamp, so only the message decides the event. LineShapeAndTime keeps one message and varies the
 * stamp. NewYearAndZones moves `now` and the zone around the turn of the year. Expected instants
 * are written in UTC through Utc(...), so local stamps come out two hours earlier in April and one
 * hour earlier in January.
 */
#include "chatlog/line_parser.h"

#include <gtest/gtest.h>

#include <chrono>

#include "chatlog/chatlog_test_fixture.h"

namespace kv::chatlog {
namespace {

using std::chrono::milliseconds;

using ParseTest = BerlinTimeTest;

// Defaults of 0, empty text and no kill let a case name only its kind and the fields it sets.
struct Want {
  EventKind kind;
  int64_t n = 0;
  int64_t rested = 0;
  std::string text;
  bool kill = false;
};

TEST_F(ParseTest, Messages) {
  using K = EventKind;
  // The parser turns each icon into " Gold", " Silver" or " Copper", so "1" + gold reads as "1
  // Gold".
  const std::string gold = "|TInterface\\MoneyFrame\\UI-GoldIcon:0:0:2:0|t";
  const std::string silver = "|TInterface\\MoneyFrame\\UI-SilverIcon:0:0:2:0|t";
  const std::string copper = "|TInterface\\MoneyFrame\\UI-CopperIcon:0:0:2:0|t";
  struct Case {
    std::string message;
    std::optional<Want> want;
  };
  // Several cases hinge on the order of Parse's checks. A message holding a colon is never a level
  // or a completed quest, so "Note: you reached level 12" and "Achievement: Level 10 completed."
  // give nothing, while "Quest accepted: Reached Level 10" is a quest. The guild line's codes
  // strip to "[Guild] Bob: ...", which reads as chat. "You loot " + copper becomes "You loot
  // Copper" with no digits, so coins gives 0 and no event.
  const Case cases[] = {
      // Experience.
      {"You gain 1,250 experience. (+625 exp Rested bonus)", Want{K::kExperience, 1250, 625}},
      {"You gain 40 experience.", Want{K::kExperience, 40}},
      {"You gain 40 experience", Want{K::kExperience, 40}},
      {"Bloodfang Scavenger dies, you gain 180 experience.", Want{K::kExperience, 180, 0, "", true}},
      {"Defias Thug dies, you gain 270 experience. (+90 exp Rested bonus)",
       Want{K::kExperience, 270, 90, "", true}},
      {"Experience gained: 1,450.", Want{K::kExperience, 1450}},
      {"Discovered Goldshire: 45 experience gained", Want{K::kExperience, 45, 0, "Goldshire"}},
      {"Discovered Jerod's Landing: 1,020 experience gained",
       Want{K::kExperience, 1020, 0, "Jerod's Landing"}},
      {"You gain ,,, experience.", Want{K::kExperience, 0}},  // a malformed number reads as 0
      {"You gain 99999999999999999999 experience.", Want{K::kExperience, 0}},
      // Player chat is never an event.
      {"Grizzle says: you gain 50 experience", std::nullopt},
      {"Grizzle yells: Bloodfang Scavenger dies, you gain 180 experience.", std::nullopt},
      {"Grizzle whispers: Quest accepted: Nope", std::nullopt},
      {"To Grizzle: reached level 12", std::nullopt},
      {"[2. Trade - City] Bob: You loot 5 Gold", std::nullopt},
      {"|Hchannel:GUILD|h[Guild]|h Bob: Wolves completed.", std::nullopt},
      // Levels.
      {"Congratulations, you have reached level 12!", Want{K::kLevel, 12}},
      {"You have reached [Level 7]", Want{K::kLevel, 7}},
      {"REACHED   LEVEL 60", Want{K::kLevel, 60}},
      {"Note: you reached level 12", std::nullopt},
      {"Quest accepted: Reached Level 10", Want{K::kQuestAccepted, 0, 0, "Reached Level 10"}},
      // Quests.
      {"Quest accepted: Wolves Across the Border.", Want{K::kQuestAccepted, 0, 0, "Wolves Across the Border"}},
      {"Quest accepted: The Fargodeep Mine", Want{K::kQuestAccepted, 0, 0, "The Fargodeep Mine"}},
      {"Quest accepted: Wait...", Want{K::kQuestAccepted, 0, 0, "Wait.."}},
      {"Wolves Across the Border completed.", Want{K::kQuestCompleted, 0, 0, "Wolves Across the Border"}},
      {"|cffffff00Wolves Across the Border|r completed.",
       Want{K::kQuestCompleted, 0, 0, "Wolves Across the Border"}},
      {"Achievement: Level 10 completed.", std::nullopt},
      {"Wolves Across the Border completed", std::nullopt},
      // Money.
      {"You loot 3 Silver, 25 Copper", Want{K::kMoney, 325}},
      {"You loot 1 Gold 20 Silver 5 Copper", Want{K::kMoney, 12005}},
      {"You loot 1" + gold + " 20" + silver + " 5" + copper, Want{K::kMoney, 12005}},
      {"You loot 7" + copper + ".", Want{K::kMoney, 7}},
      {"Your share of the loot is 45 Copper.", Want{K::kMoney, 45}},
      {"Received 2 Gold.", Want{K::kMoney, 20000}},
      {"You loot 2 Linen Cloth.", std::nullopt},
      {"You loot " + copper, std::nullopt},
      {"You loot 0 Copper", std::nullopt},
      {"You receive loot: |cff9d9d9d|Hitem:750::::::::10:::::::|h[Tough Wolf Meat]|h|r.", std::nullopt},
      // Zones.
      {"Changed Channel: [1. General - Elwynn Forest]", Want{K::kZone, 0, 0, "Elwynn Forest"}},
      {"Joined Channel: [3. LocalDefense - Westfall]", Want{K::kZone, 0, 0, "Westfall"}},
      {"Changed Channel: [2. Trade - City]", std::nullopt},
      {"Left Channel: [1. General - Elwynn Forest]", std::nullopt},
      // Everything else.
      {"", std::nullopt},
      {"Gryan has joined the party.", std::nullopt},
      {"You are now AFK: Away from Keyboard", std::nullopt},
      {"\xff\xfe\x01 You gain 5 experience.", std::nullopt},
      {"   You gain 5 experience.  \t", Want{K::kExperience, 5}},
      {"Quest accepted: Caf\xe9 \xff.", Want{K::kQuestAccepted, 0, 0, "Caf\xe9 \xff"}},
  };
  for (const auto& c : cases) {
    const auto got = Parse("4/12 21:03:07.512  " + c.message, now_, Zone::kLocal);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.message;
    if (!got) continue;
    EXPECT_EQ(got->Kind, c.want->kind) << c.message;
    // ",,," has no digits once its commas go, and twenty nines overflow int64_t, so both read as 0
    // instead of failing the line.
    EXPECT_EQ(got->N, c.want->n) << c.message;
    EXPECT_EQ(got->Rested, c.want->rested) << c.message;
    // The quest pattern drops only one trailing dot, so "Wait..." gives "Wait..". Bytes such as
    // \xff pass through unchanged because the patterns run over bytes.
    EXPECT_EQ(got->Text, c.want->text) << c.message;
    EXPECT_EQ(got->Kill, c.want->kill) << c.message;
    EXPECT_EQ(got->At, Utc(2026, 4, 12, 19, 3, 7, 512)) << c.message;
  }
}

TEST_F(ParseTest, LineShapeAndTime) {
  struct Case {
    std::string line;
    std::optional<SystemTime> at;  // nothing: not an event
  };
  const std::string msg = "You gain 10 experience.";
  // ".5123" fails because the fraction takes at most three digits and must be followed by white
  // space. "123/12" reads month 12 and then meets "3" instead of "/". A leading space fails
  // because the stamp must start the line. A NUL after "5" breaks the gain pattern.
  const Case cases[] = {
      {"4/12 21:03:07.5  " + msg, Utc(2026, 4, 12, 19, 3, 7, 500)},
      {"4/12 21:03:07.12  " + msg, Utc(2026, 4, 12, 19, 3, 7, 120)},
      {"4/12 21:03:07.512  " + msg, Utc(2026, 4, 12, 19, 3, 7, 512)},
      {"4/12 21:03:07.007 " + msg, Utc(2026, 4, 12, 19, 3, 7, 7)},
      {"4/12 21:03:07  " + msg, Utc(2026, 4, 12, 19, 3, 7)},
      {"04/02 1:03:07\t" + msg, Utc(2026, 4, 1, 23, 3, 7)},
      {"1/15 08:00:00.000  " + msg, Utc(2026, 1, 15, 7, 0, 0)},  // winter time, UTC+1
      {"4/12 21:03:07.512  " + msg + "\r\n", Utc(2026, 4, 12, 19, 3, 7, 512)},
      {"4/12 21:03:07.5123  " + msg, std::nullopt},
      {"4/12 21:3:07  " + msg, std::nullopt},
      {"4/12 21:03:07" + msg, std::nullopt},
      {"4/12/2026 21:03:07  " + msg, std::nullopt},
      {"  4/12 21:03:07  " + msg, std::nullopt},
      {"123/12 21:03:07  " + msg, std::nullopt},
      {msg, std::nullopt},
      {"4/12 21:03:07.512  ", std::nullopt},
      {std::string("4/12 21:03:07  You gain 5") + '\0' + " experience.", std::nullopt},
      // A day just under two days ahead stays in this year; further ahead it
      // was written last year.
      {"4/14 22:00:00  " + msg, Utc(2026, 4, 14, 20, 0, 0)},
      {"4/14 22:00:01  " + msg, Utc(2025, 4, 14, 20, 0, 1)},
      {"12/31 23:59:59.999  " + msg, Utc(2025, 12, 31, 22, 59, 59, 999)},
      // Out-of-range fields roll over instead of failing.
      {"2/30 10:00:00  " + msg, Utc(2026, 3, 2, 9, 0, 0)},
      {"4/12 24:00:00  " + msg, Utc(2026, 4, 12, 22, 0, 0)},
  };
  for (const auto& c : cases) {
    const auto got = Parse(c.line, now_, Zone::kLocal);
    ASSERT_EQ(got.has_value(), c.at.has_value()) << c.line;
    if (got) {
      // The 4/14 pair pins the 48-hour rule: 22:00:00 local (20:00:00 UTC) stays in 2026, and one
      // second later moves to 2025. So now_ lies in the second from 22:00:00 local on 12 April
      // 2026. "2/30" rolls to 2 March and "24:00" to midnight of 13 April.
      EXPECT_EQ(got->At, *c.at) << c.line;
    }
  }
}

TEST_F(ParseTest, NewYearAndZones) {
  const SystemTime new_year = Utc(2027, 1, 1, 0, 30, 0);  // 01:30 local on 1 January
  const std::string line = "12/31 23:59:58.250  You gain 10 experience.";
  // With now in 2027, 31 December 2027 is far more than 48 hours ahead, so the year falls back to
  // 2026. Read as local (UTC+1), the stamp is 22:59:58.250 UTC; read as UTC, it stays
  // 23:59:58.250.
  auto got = Parse(line, new_year, Zone::kLocal);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->At, Utc(2026, 12, 31, 22, 59, 58, 250));
  // The same line read in UTC.
  got = Parse(line, new_year, Zone::kUtc);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->At, Utc(2026, 12, 31, 23, 59, 58, 250));
  // A line of New Year's morning read late on New Year's Eve (a clock set
  // wrong) lies almost a year back, not in the future.
  got = Parse("1/1 00:10:00  You gain 10 experience.", Utc(2026, 12, 31, 22, 0, 0), Zone::kUtc);
  // 1 January of now's year 2026 is already past, and Parse only ever steps back a year, never
  // forward.
  ASSERT_TRUE(got);
  EXPECT_EQ(got->At, Utc(2026, 1, 1, 0, 10, 0));
}

TEST(CoinsTest, Amounts) {
  const std::pair<std::string, int64_t> cases[] = {
      {"3 Silver, 25 Copper", 325},
      {"1 Gold 20 Silver 5 Copper", 12005},
      {"12 Gold", 120000},
      {"5 Copper and 5 Copper", 10},
      {"2 Linen Cloth", 0},
      {"", 0},
      {"3 silver", 0},
      {"3  Silver", 0},
      {"10Gold 1 Goldfish", 10000},
      {"99999999999999999999 Copper", 0},
  };
  // The unit is case-sensitive and needs exactly one space before it. "10Gold 1 Goldfish" counts
  // only "1 Gold", since nothing ends the word after the unit.
  for (const auto& [text, want] : cases) EXPECT_EQ(coins(text), want) << text;
}

}  // namespace
}  // namespace kv::chatlog
