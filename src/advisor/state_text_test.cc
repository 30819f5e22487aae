/*
 * Tests the money formatter, the money rewriting of JSON text, the part names taken from problem
 * texts, and the state text rendered from a snapshot. The formatter and rewriter tests are tables
 * of inputs and expected texts. The state text tests parse the output back into Json and check
 * member order, renamed and dropped members, and rewritten money. The last checks confirm that
 * rendering leaves the caller's snapshot untouched.
 */
#include "advisor/state_text.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json_record.h"

namespace kv::advisor {
namespace {

using contract::Snapshot;
using json::Json;
using ::testing::ElementsAre;

// One gold is 10000 copper and one silver is 100 copper. So 1234567 splits into 123 gold with 4567
// left, then 45 silver and 67 copper. A zero part is left out: 10001 gives "1g 1c" with no silver,
// and 10000 gives just "1g".
TEST(FormatCopperTest, WritesGoldSilverAndCopper) {
  struct Case {
    int64_t copper;
    std::string want;
  };
  // The two limits end differently because the negative range reaches one copper further. The
  // minimum's magnitude, 9223372036854775808, ends in "58s 8c", while the maximum ends in "58s
  // 7c". That magnitude cannot be held as a positive int64.
  const Case cases[] = {
      {0, "0c"},
      {1, "1c"},
      {99, "99c"},
      {100, "1s"},
      {101, "1s 1c"},
      {10000, "1g"},
      {150000, "15g"},
      {1500000, "150g"},
      {15000000, "1,500g"},
      {10001, "1g 1c"},
      {1000000, "100g"},
      {1234567, "123g 45s 67c"},
      {12345678901, "1,234,567g 89s 1c"},
      {9990000000, "999,000g"},
      {-250, "-2s 50c"},
      {-1, "-1c"},
      {std::numeric_limits<int64_t>::max(), "922,337,203,685,477g 58s 7c"},
      {std::numeric_limits<int64_t>::min(), "-922,337,203,685,477g 58s 8c"},
  };
  for (const Case& c : cases) {
    // Streaming the amount names the failing case in the message.
    EXPECT_EQ(FormatCopper(c.copper), c.want) << c.copper;
  }
}

TEST(MoneyJSONTest, RewritesMoneyMembers) {
  struct Case {
    std::string in;
    std::string want;
  };
  // Each key set carries its own unit. silverPerCorpse 2.5 is 250 copper, "2s 50c"; goldLeft 412.3
  // is 4123000 copper, "412g 30s"; sellGold 0.005 is 50 copper. silverPerCorpse 0.285 is 28.5
  // copper and rounds up to 29c, which holds only when the decimal digits are read as written
  // rather than through a binary double just below the half.
  const Case cases[] = {
      // Units of the three key sets.
      {R"({"money":1234567})", R"({"money":"123g 45s 67c"})"},
      {R"({"silverPerCorpse":2.5})", R"({"silverPerCorpse":"2s 50c"})"},
      {R"({"goldLeft":412.3})", R"({"goldLeft":"412g 30s"})"},
      {R"({"sellGold":0.005})", R"({"sellGold":"50c"})"},
      {R"({"gold":1.5e1})", R"({"gold":"15g"})"},
      {R"({"moneyGained":-250})", R"({"moneyGained":"-2s 50c"})"},
      // Halves round away from zero, on the decimal digits as written.
      {R"({"money":2.5,"coin":-2.5,"low":2.4999})", R"({"money":"3c","coin":"-3c","low":"2c"})"},
      {R"({"silverPerCorpse":0.285})", R"({"silverPerCorpse":"29c"})"},
      {R"({"price":0.4})", R"({"price":"0c"})"},
      // null is nothing; amounts beyond 64 bits stop at the end of the range.
      {R"({"money":null})", R"({"money":"0c"})"},
      {R"({"money":1e30})", R"({"money":"922,337,203,685,477g 58s 7c"})"},
      {R"({"money":-1e30})", R"({"money":"-922,337,203,685,477g 58s 8c"})"},
      {R"({"money":1e-999999999999})", R"({"money":"0c"})"},
      // Any depth, inside arrays of objects.
      {R"([{"sell":250},{"a":{"b":[{"vendor":10000}]}}])",
       R"([{"sell":"2s 50c"},{"a":{"b":[{"vendor":"1g"}]}}])"},
      // A money key holding something else is not money; its inside is.
      {R"({"price":{"market":120,"qty":3}})", R"({"price":{"market":"1s 20c","qty":3}})"},
      {R"({"money":"15g","cost":true,"coin":[1,2]})", R"({"money":"15g","cost":true,"coin":[1,2]})"},
      // Keys match exactly, after JSON unescaping.
      {R"({"Money":5,"moneys":5})", R"({"Money":5,"moneys":5})"},
      {R"({"mon\u0065y":250})", R"({"money":"2s 50c"})"},
      // Everything else is copied exactly as written.
      {R"({"x":1.10,"y":0.1000,"z":12345678901234567890123,"e":1E+2})",
       R"({"x":1.10,"y":0.1000,"z":12345678901234567890123,"e":1E+2})"},
      {R"({"s":"a\"b\u00e9\n","t":[true,false,null],"o":{}, "a":[]})",
       R"({"s":"a\"b\u00e9\n","t":[true,false,null],"o":{},"a":[]})"},
      // White space between tokens goes.
      {" { \"money\" : 5 ,\n \"a\" : [ 1 , 2 ] } ", R"({"money":"5c","a":[1,2]})"},
      {"42", "42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(moneyJSON(c.in), c.want) << c.in;
  }
}

// Each input must come back byte for byte: an empty text, a truncated object, a valid object with
// trailing text, and JSON placed after prose. So the rewriter acts only on a text that is one
// whole document.
TEST(MoneyJSONTest, LeavesTextThatIsNotJSONAlone) {
  for (const std::string& text : std::vector<std::string>{"", "not json", R"({"money":)", R"({"money":1} trailing)",
                                 "Game snapshot: {\"money\":5}"}) {
    EXPECT_EQ(moneyJSON(text), text);
  }
}

TEST(MissingPartsTest, KeepsShortNamesBeforeTheColon) {
  EXPECT_THAT(missingParts({"bags: bag 3 not ready", "kills"}), ElementsAre("bags", "kills"));
  // "  gear :x" trims to "gear". ":no name" and "   " give empty names and are skipped. "a:b:c"
  // splits at the first colon only. Duplicates are kept, as the two "gear" entries show, and a
  // text with no colon, like "kills", is its own name.
  EXPECT_THAT(missingParts({"  gear :x", "gear: again", ":no name", "   ", "a:b:c"}),
              ElementsAre("gear", "gear", "a"));
  const std::string name29(29, 'n');
  const std::string name30(30, 'n');
  // A 29-byte name is the longest kept; a 30-byte name goes, with or without a colon after it.
  EXPECT_THAT(missingParts({name29 + ": kept", name30 + ": dropped", name30}), ElementsAre(name29));
  EXPECT_THAT(missingParts({}), ElementsAre());
}

// Fills every section, including the members StateText must leave out: the question, the character
// key, the world point, the plan step's point and the icons. This lets the test see them disappear
// from the text.
Snapshot FullSnapshot() {
  Snapshot s;
  s.contract = 1;
  s.addon = "0.9.0";
  s.seq = 42;
  s.requestSeq = 42;
  s.reason = "ask";
  s.question = "Where do I train?";
  s.savedAt = 1767225600;
  s.character.key = "Thrall-Whitemane";
  s.character.name = "Thrall";
  s.character.level = 23;
  s.character.money = 1234567;
  s.character.faction = "Horde";
  s.mode = "leveling";
  s.location.zone = "The Barrens";
  s.location.x = 0.5;
  s.location.world = contract::WorldPoint{1, 100, 200, 17, "The Barrens"};
  s.quests.push_back(contract::Quest{.id = 870, .title = "The Forgotten Pools", .level = 18});
  s.pickups.push_back(contract::Pickup{.id = 871, .title = "Disrupt the Attacks"});
  s.plan.steps.push_back(contract::PlanStep{"turnin", "Turn in", "", contract::WorldPoint{1, 5, 6}});
  s.plan.xpPerHour = 9000;
  contract::GearItem sword;
  sword.slot = 16;
  sword.name = "Sword";
  sword.icon = 135274;
  sword.sell = 250;
  s.gear.push_back(sword);
  contract::Upgrade boots;
  boots.name = "Boots";
  boots.percent = 12;
  boots.icon = 132539;
  s.upgrades.push_back(boots);
  s.bags = contract::Bags{std::optional<int>(3), 40};
  contract::QuestReward reward;
  reward.questID = 870;
  contract::RewardItem ring;
  ring.name = "Ring";
  ring.icon = 133345;
  ring.sell = 10000;
  reward.items.push_back(ring);
  s.questRewards.push_back(reward);
  s.problems = {"bags: bag 3 not ready", "kills"};
  s.sinceSave = contract::SinceSave{.savedLevel = 23, .questsTurnedIn = {"The Forgotten Pools"}};
  s.session = contract::Session{.minutes = 30};
  s.seenInbox = 41;
  return s;
}

TEST(StateTextTest, RendersTheGameStateObject) {
  const Snapshot snapshot = FullSnapshot();
  const std::string text = StateText(snapshot);
  const Json state = Json::parse(text);

  std::vector<std::string> keys;
  for (const auto& item : state.items()) keys.push_back(item.key());
  // The members come in rendering order, not alphabetical order. problems appears as "unreadable",
  // upgrades as "bagUpgrades", plan as "korvelPlan" and sinceSave as "sinceLastSave". Members such
  // as seq, reason, session and seenInbox are set above but do not appear.
  EXPECT_THAT(keys, ElementsAre("character", "mode", "location", "quests", "pickups", "korvelPlan",
                                "gear", "bagUpgrades", "bags", "questRewards", "unreadable",
                                "sinceLastSave"));

  // The character key is written as an empty string rather than removed.
  EXPECT_EQ(state["character"]["key"], "");
  EXPECT_EQ(state["character"]["name"], "Thrall");
  EXPECT_EQ(state["character"]["money"], "123g 45s 67c");
  EXPECT_FALSE(state["location"].contains("world"));
  EXPECT_EQ(state["location"]["zone"], "The Barrens");
  EXPECT_FALSE(state["korvelPlan"]["steps"][0].contains("at"));
  EXPECT_EQ(state["korvelPlan"]["xpPerHour"], 9000);
  EXPECT_FALSE(state["gear"][0].contains("icon"));
  EXPECT_EQ(state["gear"][0]["sell"], "2s 50c");
  EXPECT_FALSE(state["bagUpgrades"][0].contains("icon"));
  EXPECT_EQ(state["bagUpgrades"][0]["percent"], 12);
  EXPECT_FALSE(state["questRewards"][0]["items"][0].contains("icon"));
  EXPECT_EQ(state["questRewards"][0]["items"][0]["sell"], "1g");
  // Both problem texts pass through missingParts: "bags: bag 3 not ready" becomes "bags", and
  // "kills" stays as it is.
  EXPECT_EQ(state["unreadable"], Json::array({"bags", "kills"}));
  EXPECT_EQ(state["sinceLastSave"]["questsTurnedIn"][0], "The Forgotten Pools");
  // The question and the full key are searched for in the raw text, so they must appear nowhere in
  // it, not only under their own members.
  EXPECT_EQ(text.find("Where do I train"), std::string::npos);
  EXPECT_EQ(text.find("Thrall-Whitemane"), std::string::npos);

  // The engine's snapshot is left as it was.
  EXPECT_EQ(snapshot.character.key, "Thrall-Whitemane");
  EXPECT_TRUE(snapshot.location.world.has_value());
  EXPECT_TRUE(snapshot.plan.steps[0].at.has_value());
  EXPECT_EQ(snapshot.gear[0].icon, 135274);
  EXPECT_EQ(snapshot.upgrades[0].icon, 132539);
  EXPECT_EQ(snapshot.questRewards[0].items[0].icon, 133345);
}

// Only the key is set here. Empty sections are left out, but character, location and the plan are
// written even when empty, and zero money still becomes "0c".
TEST(StateTextTest, AlwaysWritesCharacterLocationAndPlan) {
  Snapshot snapshot;
  snapshot.character.key = "Jaina-Mograine";
  const Json state = Json::parse(StateText(snapshot));
  std::vector<std::string> keys;
  for (const auto& item : state.items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ElementsAre("character", "location", "korvelPlan"));
  EXPECT_EQ(state["character"]["money"], "0c");
  EXPECT_EQ(state["location"], Json::object());
  EXPECT_EQ(state["korvelPlan"], Json::object());
}

}  // namespace
}  // namespace kv::advisor
