/*
 * These tests pin down how the lenient JSON types behave. They check rounding and clamping for
 * ints, number-to-text conversion for texts, and omission of empty values on encode. For lists,
 * each failing or refused element is dropped on its own. For Endgame, each key decodes separately
 * and a failing key is reset alone. For MountGoal, any bad field resets the whole record, yet the
 * decode still reports success.
 */
#include "contract/lenient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "contract/snapshot_parts.h"

namespace kv::contract {
namespace {

// Both fields are marked kOmitEmpty, so a zero number or empty text disappears when the record is
// encoded.
struct Holder {
  LenientInt number;
  LenientText text;
};
KV_JSON_FIELDS(Holder,
    json::Field("number", &Holder::number, json::kOmitEmpty),
    json::Field("text", &Holder::text, json::kOmitEmpty))

json::Json Parse(std::string_view text) {
  auto parsed = json::Parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  // On a parse failure the helper returns null after the EXPECT above, so the case that used it
  // then fails where it can be seen.
  return parsed.ok() ? *parsed : json::Json();
}

TEST(LenientIntTest, RoundsAnyNumberHalvesAwayFromZero) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    const char* json;
    int64_t want;
  } cases[] = {
      {"7", 7},
      {"-7", -7},
      {"1234.5", 1235},
      {"2.5", 3},
      {"-2.5", -3},
      {"2.4999", 2},
      {"-0.4", 0},
      {"9007199254740993", 9007199254740993},
      {"-9223372036854775808", kMin},
      {"18446744073709551615", kMax},
      {"1e30", kMax},
      {"-1e30", kMin},
  };
  for (const Case& c : cases) {
    Holder h;
    ASSERT_TRUE(json::FromJson(Parse(std::string(R"({"number":)") + c.json + "}"), h).ok())
        << c.json;
    EXPECT_EQ(h.number.value, c.want) << c.json;
  }
}

TEST(LenientIntTest, NonNumbersFailTheDecode) {
  for (const char* value : {R"("12")", "true", "[1]", R"({"a":1})"}) {
    Holder h;
    auto status = json::FromJson(Parse(std::string(R"({"number":)") + value + "}"), h);
    ASSERT_FALSE(status.ok()) << value;
    // The failed decode must report an error, and its text has to mention "number".
    EXPECT_NE(status.error().Text().find("number"), std::string::npos) << status.error().Text();
  }
}

TEST(LenientTextTest, TakesStringsAndNumbersNeverFails) {
  struct Case {
    const char* json;
    const char* want;
  } cases[] = {
      {R"("Arms")", "Arms"},
      {R"("")", ""},
      {"3", "3"},
      {"-12", "-12"},
      {"1.5", "1.5"},
      {"0.1", "0.1"},
      {"1e21", "1000000000000000000000"},
      {"2.5e-7", "0.00000025"},
      {"18446744073709551615", "18446744073709551615"},
      {"true", ""},
      {"[1]", ""},
      {R"({"a":"b"})", ""},
  };
  for (const Case& c : cases) {
    Holder h;
    // The field is preset to "before" so each case shows that the decode overwrote it; for
    // example, true gives "" rather than keeping "before".
    h.text = "before";
    ASSERT_TRUE(json::FromJson(Parse(std::string(R"({"text":)") + c.json + "}"), h).ok())
        << c.json;
    EXPECT_EQ(h.text.value, c.want) << c.json;
  }
}

TEST(LenientScalarsTest, EncodeAsPlainValuesAndOmitWhenEmpty) {
  Holder h;
  // A default Holder has 0 and "", both empty, so neither field is written.
  EXPECT_EQ(json::Encode(h), "{}");
  h.number = -3;
  h.text = "2";
  EXPECT_EQ(json::Encode(h), R"({"number":-3,"text":"2"})");
}

TEST(LenientListTest, KeepsOnlyElementsThatDecodeAndPass) {
  struct Case {
    const char* name;
    const char* json;
    const char* want;  // re-encoded
  } cases[] = {
      {"notable without id dropped",
       R"({"notable":[{"id":"a","title":"A","minLevel":10},{"title":"no id"},{"id":"c"}]})",
       R"([{"id":"a","title":"A","kind":"","minLevel":10,"reward":""},)"
       R"({"id":"c","title":"","kind":"","minLevel":0,"reward":""}])"},
      {"notable of the wrong kind dropped",
       R"({"notable":[{"id":"a","minLevel":"ten"},{"id":"b","questID":4.5},7,{"id":"c"}]})",
       R"([{"id":"c","title":"","kind":"","minLevel":0,"reward":""}])"},
      {"notable not a list", R"({"notable":{"id":"a"}})", "[]"},
      {"notable a string", R"({"notable":"x"})", "[]"},
      {"week day with level 0 or no day dropped",
       R"({"weekLog":[{"day":"2024-05-01","level":0,"minutes":5},)"
       R"({"day":"","level":12,"minutes":5},{"day":"2024-05-02","level":12,"minutes":30.5,"xp":99.5}]})",
       R"([{"day":"2024-05-02","level":12,"minutes":30.5,"xp":100}])"},
      {"week day failing to decode dropped",
       R"({"weekLog":[{"day":"d","level":3,"minutes":"long"},{"day":"d","level":2.5}]})",
       "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json::Json in = Parse(c.json);
    // Both lists start with a stale element, which shows that Decode clears `out` before reading,
    // even when the input is not a list.
    LenientList<Notable> notable{Notable{"stale"}};
    LenientList<WeekDay> week{WeekDay{"stale", 1}};
    if (in.contains("notable")) {
      ASSERT_TRUE(json::Codec<LenientList<Notable>>::Decode(in["notable"], notable, {}).ok());
      EXPECT_EQ(json::Dump(json::ToJson(notable)), c.want);
    } else {
      ASSERT_TRUE(json::Codec<LenientList<WeekDay>>::Decode(in["weekLog"], week, {}).ok());
      EXPECT_EQ(json::Dump(json::ToJson(week)), c.want);
    }
  }
}

TEST(EndgameTest, EachKeyDecodesOnItsOwn) {
  struct Case {
    const char* name;
    const char* json;
    const char* want;
  } cases[] = {
      {"honor a string keeps the rest",
       R"({"honor":"rank 3","resistances":{"fire":15},"attunements":[{"name":"Onyxia","done":true}]})",
       R"({"attunements":[{"name":"Onyxia","done":true}],"resistances":{"fire":15}})"},
      {"a failing list is emptied",
       R"({"recipes":[{"profession":"Alchemy","itemID":13444},{"profession":5}],"consumables":[{"itemID":1,"count":2}]})",
       R"({"consumables":[{"itemID":1,"count":2}]})"},
      {"a failure deep inside empties only its key",
       R"({"runs":{"recent":[{"name":"Strat","minutes":"x"}]},"journey":{"readiness":40}})",
       R"({"journey":{"readiness":40}})"},
      {"keys match without regard to case",
       R"({"Honor":{"rank":4,"weekHonor":1200.5},"REPUTATIONS":[{"name":"Argent Dawn","standing":"Friendly"}]})",
       R"({"reputations":[{"name":"Argent Dawn","standing":"Friendly"}],"honor":{"rank":4,"weekHonor":1201}})"},
      {"unknown keys ignored", R"({"raids":[1,2],"honor":{"lifetimeHK":3}})",
       R"({"honor":{"lifetimeHK":3}})"},
      {"not an object", R"([1,2])", "{}"},
      {"a string", R"("soon")", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Endgame endgame;
    ASSERT_TRUE(json::FromJson(Parse(c.json), endgame).ok());
    EXPECT_EQ(json::Encode(endgame), c.want);
  }
}

TEST(MountGoalTest, DecodesAllOrNothing) {
  const char* kGood =
      R"({"name":"Riding","level":40,"cost":900000,"money":450000,"short":450000,)"
      R"("percent":50,"levelsLeft":3.5,"perLevel":0,"status":"saving","Riding":75})";
  MountGoal goal;
  ASSERT_TRUE(json::FromJson(Parse(kGood), goal).ok());
  EXPECT_EQ(goal.cost, 900000);
  EXPECT_EQ(goal.short_, 450000);
  // perLevel is optional, so a present 0 is stored as a value rather than left absent.
  ASSERT_TRUE(goal.perLevel.has_value());  // a present 0 is not absent
  EXPECT_EQ(*goal.perLevel, 0);
  EXPECT_FALSE(goal.projected.has_value());
  EXPECT_EQ(goal.riding, 75);
  EXPECT_EQ(json::Encode(goal),
            R"({"name":"Riding","level":40,"cost":900000,"money":450000,"short":450000,)"
            R"("percent":50,"levelsLeft":3.5,"perLevel":0,"status":"saving","riding":75})");

  for (const char* bad : {R"({"name":"Riding","cost":"900g"})", R"({"name":"Riding","level":40.5})",
                          R"({"name":"Riding","riding":"yes"})", R"("Riding")", "[1]"}) {
    // The goal starts out stale so each bad input shows the whole record being reset to
    // MountGoal{}, not merely left unchanged.
    MountGoal goal_bad{"stale", 3};
    ASSERT_TRUE(json::FromJson(Parse(bad), goal_bad).ok()) << bad;
    EXPECT_EQ(json::Encode(goal_bad), json::Encode(MountGoal{})) << bad;
  }
}

}  // namespace
}  // namespace kv::contract
