/*
 * Tests ReadSnapshot, which turns the KorvelSync table of a saved-variables file into a Snapshot
 * record, and json::Encode and json::Decode of that record. The refusal tests pin the exact error
 * text, the kNoSnapshot kind and the contract number a mismatch carries. The decoding tests build
 * Lua text with SyncFile and Entries, then check the lenient conversions, case-blind keys,
 * per-list maximums and 64-bit integers. The JSON tests pin the exact dashboard output and check
 * that it decodes and re-encodes to the same bytes.
 */
#include "contract/snapshot.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>

namespace kv::contract {
namespace {

// A saved-variables file whose KorvelSync holds contract 1 and `body`.
std::string SyncFile(const std::string& body) {
  // The contract field comes first and a second global follows the table, so every case also
  // proves the reader picks KorvelSync out of a file with other globals; `body` is spliced after
  // "1,\n", so it must be empty or end in a comma-closed field.
  return "KorvelSync = {\n\t[\"contract\"] = 1,\n" + body + "\n}\nKorvelCharDB = { seen = true }\n";
}

// The messages fall into tiers: missing or empty content gives kNoSnapshot; reader errors give a
// line number; a wrong top-level shape or contract type is prefixed "KorvelSync is not a table"; a
// contract mismatch is reported before other fields are read; field errors inside sections are
// prefixed "KorvelSync:" with a dotted path. An absent contract reads as 0, and a contract beyond
// 64 bits is a type error, not a mismatch.
TEST(ReadSnapshotTest, RefusesWithTheFixedMessages) {
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  } cases[] = {
      {"other table only", "KorvelCharDB = { x = 1 }\n", "no KorvelSync in this file"},
      {"nil", "KorvelSync = nil\n", "no KorvelSync in this file"},
      {"empty table", "KorvelSync = {}\n", "no KorvelSync in this file"},
      {"only empty tables inside", "KorvelSync = { quests = {} }\n", "no KorvelSync in this file"},
      {"empty file", "", "no KorvelSync in this file"},
      {"reader error", "KorvelSync = {\n\tseq = 1,\n", "lua data line 3: unexpected end of file"},
      {"code", "KorvelSync = os.exit()\n", "lua data line 1: unexpected name \"os\" (only data is allowed)"},
      {"a number", "KorvelSync = 5\n",
       "KorvelSync is not a table: json: cannot unmarshal number into value of type object"},
      {"a list", "KorvelSync = { 1, 2 }\n",
       "KorvelSync is not a table: json: cannot unmarshal array into value of type object"},
      {"fractional contract", "KorvelSync = { contract = 1.5 }\n",
       "KorvelSync is not a table: json: cannot unmarshal number into field contract of type int"},
      {"contract as text", "KorvelSync = { contract = '1' }\n",
       "KorvelSync is not a table: json: cannot unmarshal string into field contract of type int"},
      {"newer addon", "KorvelSync = { contract = 2, seq = 'not even read' }\n",
       "addon uses companion contract 2, this app understands 1"},
      {"no contract", "KorvelSync = { seq = 4 }\n",
       "addon uses companion contract 0, this app understands 1"},
      {"contract beyond 32 bits", "KorvelSync = { contract = 4294967297 }\n",
       "addon uses companion contract 4294967297, this app understands 1"},
      {"contract beyond 64 bits", "KorvelSync = { contract = 18446744073709551616 }\n",
       "KorvelSync is not a table: json: cannot unmarshal number into field contract of type int"},
      {"fractional quest level", SyncFile("quests = { { id = 1, title = 'Q', level = 12.5 } },"),
       "KorvelSync: json: cannot unmarshal number into field quests.level of type int"},
      {"text where a number belongs", SyncFile("character = { level = 'ten' },"),
       "KorvelSync: json: cannot unmarshal string into field character.level of type int"},
      {"object where a list belongs", SyncFile("problems = { bags = 'x' },"),
       "KorvelSync: json: cannot unmarshal object into field problems of type array"},
      {"lenient whole number given text", SyncFile("character = { money = '15g' },"),
       "KorvelSync: json: cannot unmarshal string into field character.money of type int64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto snapshot = ReadSnapshot(c.file);
    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().Text(), c.want);
    // Only the "no KorvelSync" text may carry kNoSnapshot, so comparing against the wanted text
    // checks the error's kind in every row.
    EXPECT_EQ(snapshot.error().Is(kNoSnapshot), c.want == "no KorvelSync in this file");
  }
}

TEST(ReadSnapshotTest, ContractMismatchCarriesTheAddonsNumber) {
  // ContractGot returns the number the addon wrote, whatever its sign or size within 64 bits.
  for (const json::Int got : {0LL, 2LL, 7LL, 4294967297LL, -4294967295LL}) {
    auto snapshot = ReadSnapshot("KorvelSync = { contract = " + std::to_string(got) + ", seq = 1 }");
    ASSERT_FALSE(snapshot.ok());
    EXPECT_EQ(snapshot.error().ContractGot(), got);
    EXPECT_FALSE(snapshot.error().Is(kNoSnapshot));
  }
  // A type error is not a mismatch, so it carries no contract number.
  auto other = ReadSnapshot("KorvelSync = 5");
  ASSERT_FALSE(other.ok());
  EXPECT_FALSE(other.error().ContractGot().has_value());
}

// Every section once, in the game's layout, with the lenient cases inside.
constexpr const char* kRichBody = R"(	["addon"] = "2.4.1",
	["seq"] = 42,
	["requestSeq"] = 41,
	["reason"] = "ask",
	["question"] = "Where next?",
	["savedAt"] = 1714550000,
	["futureKey"] = { ["deep"] = { 1, 2, 3 } },
	["character"] = {
		["key"] = "Thrall-Whitemane",
		["name"] = "Thrall",
		["level"] = 23,
		["class"] = "SHAMAN",
		["xp"] = 1234.5,
		["xpMax"] = 13000,
		["money"] = 153042,
		["professions"] = { ["Mining"] = 75 },
		["talents"] = {
			["unspent"] = 1,
			["picks"] = {
				{ ["tree"] = 2, ["name"] = "Ancestral Knowledge", ["rank"] = 5 }, -- [1]
				{ ["tree"] = "Enhancement", ["name"] = "Shield Spec", ["rank"] = 1 }, -- [2]
			},
		},
	},
	["mode"] = "leveling",
	["location"] = {
		["zone"] = "The Barrens",
		["x"] = 0.512,
		["world"] = { ["c"] = 1, ["x"] = -2341, ["y"] = 1789.4 },
	},
	["quests"] = {
		{
			["id"] = 870,
			["title"] = "The Forgotten Pools",
			["level"] = 18,
			["xp"] = 1450.5,
			["objectives"] = {
				{ ["text"] = "Explore", ["have"] = 0, ["need"] = 1 }, -- [1]
			},
		}, -- [1]
	},
	["pickups"] = {},
	["plan"] = { ["xpPerHour"] = 22000.4, ["hub"] = { ["name"] = "Crossroads", ["stay"] = true } },
	["gear"] = {
		{ ["slot"] = 1, ["quality"] = 0, ["stats"] = { ["STA"] = 3, ["AGI"] = 1.5 } }, -- [1]
	},
	["bags"] = { ["free"] = 0 },
	["talk"] = "ignored",
	["endgame"] = {
		["honor"] = "rank 3",
		["resistances"] = { ["fire"] = 15 },
	},
	["mountGoal"] = { ["name"] = "Riding", ["cost"] = "900g" },
	["notable"] = {
		{ ["id"] = "ony", ["title"] = "Onyxia", ["minLevel"] = 60 }, -- [1]
		{ ["title"] = "no id" }, -- [2]
	},
	["weekLog"] = {
		{ ["day"] = "2024-05-01", ["level"] = 0, ["minutes"] = 5 }, -- [1]
		{ ["day"] = "2024-05-02", ["level"] = 22, ["minutes"] = 61.5 }, -- [2]
	},
	["seenInbox"] = 40,
	["problems"] = {
		"bags: bag 3 not ready", -- [1]
	},)";

TEST(ReadSnapshotTest, DecodesEverySectionWithItsLenientRules) {
  auto read = ReadSnapshot(SyncFile(kRichBody));
  ASSERT_TRUE(read.ok()) << read.error().Text();
  const Snapshot& s = *read;
  EXPECT_EQ(s.contract, 1);
  EXPECT_EQ(s.addon, "2.4.1");
  EXPECT_EQ(s.seq, 42);
  EXPECT_EQ(s.requestSeq, 41);
  EXPECT_EQ(s.reason, "ask");
  EXPECT_EQ(s.savedAt, 1714550000);
  EXPECT_EQ(s.character.key, "Thrall-Whitemane");
  EXPECT_EQ(s.character.class_, "SHAMAN");
  EXPECT_EQ(s.character.xp, 1235);  // 1234.5 rounds half away from zero
  EXPECT_EQ(s.character.money, 153042);
  EXPECT_EQ(s.character.professions.at("Mining"), 75);
  ASSERT_TRUE(s.character.talents.has_value());
  ASSERT_EQ(s.character.talents->picks.size(), 2u);
  // A numeric talent tree is kept as its decimal text.
  EXPECT_EQ(s.character.talents->picks[0].tree.value, "2");
  EXPECT_EQ(s.character.talents->picks[1].tree.value, "Enhancement");
  ASSERT_TRUE(s.location.world.has_value());
  EXPECT_EQ(s.location.world->y, 1789.4);
  ASSERT_EQ(s.quests.size(), 1u);
  EXPECT_EQ(s.quests[0].xp, 1451);
  EXPECT_EQ(s.quests[0].objectives.at(0).need, 1);
  EXPECT_TRUE(s.pickups.empty());  // an empty Lua table is no value at all
  EXPECT_EQ(s.plan.xpPerHour, 22000);
  ASSERT_TRUE(s.plan.hub.has_value());
  EXPECT_TRUE(s.plan.hub->stay);
  ASSERT_EQ(s.gear.size(), 1u);
  EXPECT_EQ(s.gear[0].quality, 0);  // a present 0, not absent
  EXPECT_EQ(s.gear[0].stats.at("AGI"), 1.5);
  ASSERT_TRUE(s.bags.has_value());
  EXPECT_EQ(s.bags->free, 0);
  ASSERT_TRUE(s.endgame.has_value());
  EXPECT_FALSE(s.endgame->honor.has_value());
  ASSERT_TRUE(s.endgame->resistances.has_value());
  EXPECT_EQ(s.endgame->resistances->fire, 15);
  ASSERT_TRUE(s.mountGoal.has_value());  // present, but every field empty
  EXPECT_EQ(s.mountGoal->name, "");
  ASSERT_EQ(s.notable.size(), 1u);
  EXPECT_EQ(s.notable[0].id, "ony");
  ASSERT_EQ(s.weekLog.size(), 1u);
  EXPECT_EQ(s.weekLog[0].level, 22);
  EXPECT_EQ(s.seenInbox, 40);
  EXPECT_EQ(s.problems, std::vector<std::string>{"bags: bag 3 not ready"});
  // Sections the file never mentions stay empty optionals.
  EXPECT_FALSE(s.auction.has_value());
  EXPECT_FALSE(s.sinceSave.has_value());
}

// Case is ignored for the contract key, for top-level keys and for keys inside sections.
TEST(ReadSnapshotTest, KeysMatchWithoutRegardToCase) {
  auto read = ReadSnapshot("KorvelSync = { CONTRACT = 1, RequestSeq = 9, character = { NAME = 'x' } }");
  ASSERT_TRUE(read.ok()) << read.error().Text();
  EXPECT_EQ(read->requestSeq, 9);
  EXPECT_EQ(read->character.name, "x");
}

// A Lua list of `count` entries; entry(i) writes the i-th (from 1).
std::string Entries(int count, const std::function<std::string(int)>& entry) {
  // Each entry is followed by a comma, and Lua allows the trailing one; for example, Entries(2,
  // Quest) gives "{" + Quest(1) + ",\n" + Quest(2) + ",\n}".
  std::string out = "{";
  for (int i = 1; i <= count; ++i) out += entry(i) + ",\n";
  return out + "}";
}

// Doubled braces are fmt's escape for a literal brace, so Quest(3) gives "{ id = 3, title = 'Q',
// level = 10 }".
std::string Quest(int id) { return fmt::format("{{ id = {}, title = 'Q', level = 10 }}", id); }
std::string Step(int n) { return fmt::format("{{ kind = 'travel', text = 'S{}' }}", n); }
std::string Objective(int n) { return fmt::format("{{ text = 'O{}', have = 0, need = 1 }}", n); }

// Shown maximums: 25 quests, 15 pickups and 8 plan steps. The first entries are kept in order, and
// cutting one list leaves the rest of its section intact.
TEST(ReadSnapshotTest, KeepsTheFirstEntriesUpToTheAddonsMaximums) {
  auto read = ReadSnapshot(SyncFile(
      "quests = " + Entries(30, Quest) + ",\n" +
      "pickups = " + Entries(20, [](int id) { return fmt::format("{{ id = {} }}", id); }) + ",\n" +
      "plan = { xpPerHour = 9000, steps = " + Entries(12, Step) + " },\n" +
      "gear = " + Entries(40, [](int slot) { return fmt::format("{{ slot = {} }}", slot); }) + ",\n" +
      "problems = " + Entries(30, [](int n) { return fmt::format("'p{}'", n); }) + ","));
  ASSERT_TRUE(read.ok()) << read.error().Text();
  const Snapshot& s = *read;
  ASSERT_EQ(s.quests.size(), 25u);
  EXPECT_EQ(s.quests.front().id, 1);
  EXPECT_EQ(s.quests.back().id, 25);
  ASSERT_EQ(s.pickups.size(), 15u);
  EXPECT_EQ(s.pickups.back().id, 15);
  ASSERT_EQ(s.plan.steps.size(), 8u);
  EXPECT_EQ(s.plan.steps.back().text, "S8");
  EXPECT_EQ(s.plan.xpPerHour, 9000);  // the rest of the plan is untouched
  // Lists without a maximum keep everything.
  EXPECT_EQ(s.gear.size(), 40u);
  EXPECT_EQ(s.problems.size(), 30u);
}

// Further maximums: 6 objectives for each quest (9 and 7 give 6 + 6 = 12) and 240 characters of
// question text. The quest and plan-step maximums also hold when keys are written in other letter
// cases. Farm steps are uncapped, unlike plan steps.
TEST(ReadSnapshotTest, EachMaximumHoldsWhereverTheDecoderLooks) {
  struct Case {
    const char* name;
    std::string body;
    size_t want;
    size_t (*count)(const Snapshot&);
  } cases[] = {
      {"exactly 25 quests", "quests = " + Entries(25, Quest) + ",", 25,
       [](const Snapshot& s) { return s.quests.size(); }},
      {"quests in capitals", "QUESTS = " + Entries(26, Quest) + ",", 25,
       [](const Snapshot& s) { return s.quests.size(); }},
      {"objectives of every quest",
       "quests = { { id = 1, objectives = " + Entries(9, Objective) + " }, { id = 2, Objectives = " +
           Entries(7, Objective) + " } },",
       12, [](const Snapshot& s) { return s.quests[0].objectives.size() + s.quests[1].objectives.size(); }},
      {"plan steps in other letter cases", "Plan = { STEPS = " + Entries(9, Step) + " },", 8,
       [](const Snapshot& s) { return s.plan.steps.size(); }},
      {"farm steps have no maximum", "farm = { steps = " + Entries(9, Step) + " },", 9,
       [](const Snapshot& s) { return s.farm->steps.size(); }},
      {"question bytes", "question = '" + std::string(300, 'q') + "',", 240,
       [](const Snapshot& s) { return s.question.size(); }},
      // 240 characters of two bytes each.
      {"question characters", "question = '" + std::string(300, '\x01') + "',", 480,
       [](const Snapshot& s) { return s.question.size(); }},
      // Each bad byte is one replacement character of three bytes.
      {"question bad bytes", "question = '" + std::string(300, '\xFF') + "',", 720,
       [](const Snapshot& s) { return s.question.size(); }},
      {"short question", "question = 'Where next?',", 11,
       [](const Snapshot& s) { return s.question.size(); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each \x01 placeholder becomes a two-byte UTF-8 character before reading, so 300 of them are
    // 600 bytes and the 240-character cut leaves 480 bytes.
    for (size_t at; (at = c.body.find('\x01')) != std::string::npos;) c.body.replace(at, 1, "\xC3\xA9");
    auto read = ReadSnapshot(SyncFile(c.body));
    ASSERT_TRUE(read.ok()) << read.error().Text();
    EXPECT_EQ(c.count(*read), c.want);
  }
}

// The list is cut before its entries are decoded, so a 26th entry with a fractional level, or one
// that is not a table at all, cannot fail the read.
TEST(ReadSnapshotTest, EntriesPastTheMaximumAreNeverRead) {
  // Decoded, either of these as a 26th quest would fail the whole snapshot.
  for (const char* late : {"{ id = 26, level = 12.5 }", "'not a quest'"}) {
    SCOPED_TRACE(late);
    auto read = ReadSnapshot(SyncFile("quests = " + Entries(26, [&](int id) {
                                        return id <= 25 ? Quest(id) : std::string(late);
                                      }) + ","));
    ASSERT_TRUE(read.ok()) << read.error().Text();
    EXPECT_EQ(read->quests.size(), 25u);
  }
}

// The file holds a 4 MiB question and 20000 quests of 10 objectives each, so it exceeds 10 MiB.
// The maximums bring it down to 25 quests of 6 objectives each and a 240-character question, which
// encodes to under 16 KiB.
TEST(ReadSnapshotTest, AHugeFileMakesASmallRecord) {
  const std::string objectives = Entries(10, Objective);
  const std::string file = SyncFile(
      "question = '" + std::string(4 << 20, 'q') + "',\nquests = " + Entries(20000, [&](int id) {
        return fmt::format("{{ id = {}, title = 'A quest with a long title', level = 20, objectives = {} }}",
                           id, objectives);
      }) + ",");
  ASSERT_GT(file.size(), 10u << 20);
  auto read = ReadSnapshot(file);
  ASSERT_TRUE(read.ok()) << read.error().Text();
  EXPECT_EQ(read->quests.size(), 25u);
  EXPECT_EQ(read->quests.back().objectives.size(), 6u);
  EXPECT_LT(json::Encode(*read).size(), 16u << 10);
}

// With only the contract present, the numbers, the reason and the character's key and name are
// written even when zero or empty. Location and plan are written as empty objects. The addon, the
// question, the lists and the absent optional sections are left out.
TEST(SnapshotJsonTest, DashboardJsonLeavesOutEmptyFields) {
  auto read = ReadSnapshot("KorvelSync = { contract = 1 }");
  ASSERT_TRUE(read.ok()) << read.error().Text();
  EXPECT_EQ(json::Encode(*read),
            R"({"contract":1,"seq":0,"requestSeq":0,"reason":"","savedAt":0,)"
            R"("character":{"key":"","name":"","level":0,"xp":0,"xpMax":0,"money":0},)"
            R"("location":{},"plan":{}})");
}

TEST(SnapshotJsonTest, DashboardJsonReadsBackTheSame) {
  auto read = ReadSnapshot(SyncFile(kRichBody));
  ASSERT_TRUE(read.ok()) << read.error().Text();
  // Map keys are written in sorted order: STA comes first in the file, but AGI comes first in the
  // stats output.
  const std::string first = json::Encode(*read);
  // Spot checks of what the dashboard sees.
  EXPECT_NE(first.find(R"("gear":[{"slot":1,"quality":0,"stats":{"AGI":1.5,"STA":3}}])"),
            std::string::npos) << first;
  EXPECT_NE(first.find(R"("bags":{"free":0})"), std::string::npos) << first;
  // A mountGoal whose fields all failed is still written in full, with zeros and empty text.
  EXPECT_NE(first.find(R"("mountGoal":{"name":"","level":0,"cost":0,"money":0,"short":0,)"
                       R"("percent":0,"levelsLeft":0,"status":""})"),
            std::string::npos) << first;
  // Keys the record does not know are not carried into the JSON.
  EXPECT_EQ(first.find("futureKey"), std::string::npos);
  Snapshot again;
  ASSERT_TRUE(json::Decode(first, again).ok());
  // Encoding the decoded JSON must give identical bytes, so encoding is stable across a round
  // trip.
  EXPECT_EQ(json::Encode(again), first);
}

// The lenient sections as the dashboard sees them: a present 0 kept, the
// failed parts left out or empty.
TEST(SnapshotJsonTest, DashboardJsonOfTheLenientSections) {
  auto read = ReadSnapshot(SyncFile(kRichBody));
  ASSERT_TRUE(read.ok()) << read.error().Text();
  // Fields are written in the record's own order, not the file's: talents come before professions.
  // Each notable entry gains empty kind and reward fields, and endgame keeps only its resistances.
  EXPECT_EQ(json::Encode(*read),
            R"({"contract":1,"addon":"2.4.1","seq":42,"requestSeq":41,"reason":"ask",)"
            R"("question":"Where next?","savedAt":1714550000,"character":{"key":"Thrall-Whitemane",)"
            R"("name":"Thrall","level":23,"class":"SHAMAN","xp":1235,"xpMax":13000,"money":153042,)"
            R"("talents":{"unspent":1,"picks":[{"tree":"2","name":"Ancestral Knowledge","rank":5},)"
            R"({"tree":"Enhancement","name":"Shield Spec","rank":1}]},"professions":{"Mining":75}},)"
            R"("mode":"leveling","location":{"zone":"The Barrens","x":0.512,"world":{"c":1,"x":-2341,)"
            R"("y":1789.4}},"quests":[{"id":870,"title":"The Forgotten Pools","level":18,"xp":1451,)"
            R"("objectives":[{"text":"Explore","have":0,"need":1}]}],"plan":{"xpPerHour":22000,)"
            R"("hub":{"name":"Crossroads","stay":true}},"gear":[{"slot":1,"quality":0,)"
            R"("stats":{"AGI":1.5,"STA":3}}],"bags":{"free":0},"endgame":{"resistances":{"fire":15}},)"
            R"("mountGoal":{"name":"","level":0,"cost":0,"money":0,"short":0,"percent":0,)"
            R"("levelsLeft":0,"status":""},"notable":[{"id":"ony","title":"Onyxia","kind":"",)"
            R"("minLevel":60,"reward":""}],"seenInbox":40,"weekLog":[{"day":"2024-05-02","level":22,)"
            R"("minutes":61.5}],"problems":["bags: bag 3 not ready"]})");
}

// Whole numbers use 64 bits: ids and counters beyond 32 bits are read and
// shown as they are.
TEST(ReadSnapshotTest, IntegersBeyond32Bits) {
  // Every value except the quest id fits a 64-bit integer exactly; 9007199254740993 is above 2^53,
  // so it reaches the reader as the nearest double.
  auto read = ReadSnapshot(SyncFile(R"(	["seq"] = 4294967297,
	["requestSeq"] = 4294967296,
	["seenInbox"] = -4294967296,
	["character"] = { ["level"] = 8589934592, ["professions"] = { ["Mining"] = 4294967300 } },
	["quests"] = { { ["id"] = 9007199254740993, ["title"] = "Q", ["level"] = 1 } },
	["gear"] = { { ["slot"] = 1, ["quality"] = 4294967297 } },)"));
  ASSERT_TRUE(read.ok()) << read.error().Text();
  EXPECT_EQ(read->seq, 4294967297);
  EXPECT_EQ(read->requestSeq, 4294967296);
  EXPECT_EQ(read->seenInbox, -4294967296);
  EXPECT_EQ(read->character.level, 8589934592);
  EXPECT_EQ(read->character.professions.at("Mining"), 4294967300);
  ASSERT_EQ(read->quests.size(), 1u);
  EXPECT_EQ(read->quests[0].id, 9007199254740992);  // the nearest double, as the game holds it
  EXPECT_EQ(read->gear.at(0).quality, 4294967297);
  // The large and negative values must survive encoding and a decode-and-encode round trip
  // unchanged.
  const std::string text = json::Encode(*read);
  EXPECT_NE(text.find(R"("seq":4294967297,"requestSeq":4294967296)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("seenInbox":-4294967296)"), std::string::npos) << text;
  Snapshot again;
  ASSERT_TRUE(json::Decode(text, again).ok());
  EXPECT_EQ(json::Encode(again), text);
}

}  // namespace
}  // namespace kv::contract
