/*
 * Tests the cleaning and merging of collected world data by passing whole account files, given as
 * Lua text, through WorldData::Merge, and tests gathering over game folders through
 * CollectWorldData. The Cleaned helper flattens every table into "table.key=json" lines, so each
 * expectation is a single string compare. The AccountFilesTest fixture lays out account files in a
 * temporary game folder, by flavour and then account, and checks which ones end up merged.
 */
#include "contribute/world_data.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "contribute/account_files.h"
#include "luav/reader.h"
#include "support/temp_dir.h"

namespace kv::contribute {
namespace {

// The cleaned JSON of the KorvelDB in `lua` (a whole account file).
std::string Cleaned(const std::string& lua, const std::vector<std::string>& names = {}) {
  // The file is parsed as a whole, but Merge is given only the value bound to KorvelDB.
  auto document = luav::ParseFile(lua);
  EXPECT_TRUE(document.ok()) << document.error().Text();
  WorldData world;
  world.Merge(document->Find("KorvelDB"), PrivateText(names));
  std::string out;
  // Tables come out in kWorldTables order and keys in the map's sorted order, so the text is
  // deterministic; every line ends in a newline, the last one included.
  for (size_t i = 0; i < kWorldTables.size(); ++i) {
    for (const auto& [key, value] : world.tables[i]) out += std::string(kWorldTables[i]) + "." + key + "=" + value + "\n";
  }
  return out;
}

// realm, Player and MONEY are dropped whatever their case, the 200-byte note is cut to 120 bytes,
// and the pos table becomes a JSON array; the remaining keys are expected in sorted order: giver,
// note, pos.
TEST(WorldDataTest, DropsPersonalKeysAndCutsTexts) {
  const std::string long_text(200, 'a');
  EXPECT_EQ(Cleaned(R"(KorvelDB = { quests = { ["870"] = { giver = "Tonga", realm = "Whitemane", Player = "x",
                     pos = { 0.5, 0.25 }, MONEY = 5, note = ")" + long_text + R"(" } } })"),
            "quests.870={\"giver\":\"Tonga\",\"note\":\"" + std::string(120, 'a') + "\",\"pos\":[0.5,0.25]}\n");
}

TEST(WorldDataTest, TextsAreValidUtf8AndNeverCutInsideACharacter) {
  // 119 ASCII bytes, then "é" (two bytes) across the 120-byte cut.
  const std::string across = std::string(119, 'a') + "\xC3\xA9";
  // 119 bytes plus the two bytes of "é" makes 121, which is over 120, so the whole character is
  // dropped rather than half of it, leaving 119 bytes.
  EXPECT_EQ(Cleaned("KorvelDB = { npcs = { [1] = { name = \"" + across + "\" } } }"),
            "npcs.1={\"name\":\"" + std::string(119, 'a') + "\"}\n");
  // Lua's decimal escape \255 gives a lone 0xFF byte, which comes out as EF BF BD, the UTF-8 form
  // of U+FFFD.
  EXPECT_EQ(Cleaned("KorvelDB = { npcs = { [1] = { name = \"bad\\255byte\" } } }"),
            "npcs.1={\"name\":\"bad\xEF\xBF\xBD" "byte\"}\n");
}

TEST(WorldDataTest, TablesBelowDepthEightBecomeNull) {
  std::string nested = "1";
  // This makes ten nested tables. The outermost is the entry at depth 0, so depths 0 to 8 become
  // nine arrays; the tenth table is at depth 9, past kMaxCleanDepth, and becomes null, so the
  // inner 1 never appears.
  for (int i = 0; i < 10; ++i) nested = "{ " + nested + " }";
  // The entry is depth 0; its ninth table down is null.
  EXPECT_EQ(Cleaned("KorvelDB = { mobs = { [7] = " + nested + " } }"), "mobs.7=[[[[[[[[[null]]]]]]]]]\n");
}

TEST(WorldDataTest, LeavesOutWhateverNamesThePlayer) {
  const std::vector<std::string> names = {"Thrall", "Whitemane", "ANN1234"};
  // The expected text has no npcs line, because the entry keyed "Thrall" is left out entirely; in
  // objects, only the offending field goes, whether it is a key or value matching a name in any
  // case, a mail address, or a home-folder path that contains no listed name at all.
  EXPECT_EQ(Cleaned(R"(KorvelDB = { objects = {
      [1] = { name = "Chest", seenBy = "THRALL" },
      [2] = { name = "Crate", ["thrall-whitemane"] = true },
      [3] = { name = "Box", note = "from ann1234's bag" },
      [4] = { name = "Sack", mail = "ann@example.com" },
      [5] = { name = "Keg", file = "C:\\Users\\Ann\\wow.lua" },
      [6] = { name = "Log", file = "/home/ann/x" },
      [7] = { name = "Thrallsbane Crate", count = 2 },
    }, npcs = { ["Thrall"] = { id = 4949 } } })", names),
            "objects.1={\"name\":\"Chest\"}\n"
            "objects.2={\"name\":\"Crate\"}\n"
            "objects.3={\"name\":\"Box\"}\n"
            "objects.4={\"name\":\"Sack\"}\n"
            "objects.5={\"name\":\"Keg\"}\n"
            "objects.6={\"name\":\"Log\"}\n"
            // A whole word only: another word that begins like a name stays.
            "objects.7={\"count\":2,\"name\":\"Thrallsbane Crate\"}\n");
}

// A game folder with two flavours and two accounts in each, as the usage
// report reads it.
class AccountFilesTest : public ::testing::Test {
 protected:
  wow::Flavor Flavor(const std::string& name) {
    // The flavour's folder is wow/<name> below the temporary directory.
    return wow::Flavor{name, dir_.Join("wow/" + name), "1.0.0"};
  }
  void Account(const std::string& flavor, const std::string& account, const std::string& text) {
    // This is the saved-variables path that CollectWorldData reads for each account of a flavour.
    dir_.Write("wow/" + flavor + "/WTF/Account/" + account + "/SavedVariables/Wayloom.lua", text);
  }
  testing::TempDir dir_;
};

TEST_F(AccountFilesTest, MergesEveryReadableFileLaterFilesWinning) {
  // Quest 1 appears in both AAA and BBB; quest 2 appears only in AAA.
  Account("_classic_era_", "AAA", "KorvelDB = { quests = { [1] = { giver = \"Old\" }, [2] = { giver = \"Two\" } } }");
  Account("_classic_era_", "BBB", "KorvelDB = { quests = { [1] = { giver = \"New\" } } }");
  Account("_classic_", "CCC", "KorvelDB = { kills = { [3] = 7 } }");
  Account("_classic_", "DDD", "KorvelDB = \"not a table\"");
  Account("_classic_era_", "EEE", "KorvelDB = { quests = { [9] = 1 ");  // damaged
  std::string deep = "1";
  // The entry is nested 65 tables deep, so with npcs and KorvelDB around it the file is far deeper
  // than the cleaning depth.
  for (int i = 0; i < 65; ++i) deep = "{ " + deep + " }";
  Account("_classic_era_", "FFF", "KorvelDB = { npcs = { [1] = " + deep + " } }");
  const std::string huge = dir_.Join("wow/_classic_/WTF/Account/GGG/SavedVariables/Wayloom.lua");
  Account("_classic_", "GGG", "KorvelDB = { npcs = { [5] = 5 } }");
  // Growing the file pads it with zero bytes to one byte past the limit, so only its size can
  // decide that it is skipped.
  std::filesystem::resize_file(huge, kMaxAccountFileBytes + 1);

  const CollectedWorld got = CollectWorldData({Flavor("_classic_era_"), Flavor("_classic_")}, {});
  EXPECT_EQ(got.client, "_classic_");
  // Quest 1 comes from BBB, which is read after AAA, while quest 2 survives from AAA: a later file
  // replaces single entries, not whole tables.
  EXPECT_EQ(got.world->tables[0].at("1"), "{\"giver\":\"New\"}");
  EXPECT_EQ(got.world->tables[0].at("2"), "{\"giver\":\"Two\"}");
  EXPECT_EQ(got.world->tables[4].at("3"), "7");
  EXPECT_TRUE(got.world->tables[1].empty()) << "the deep file and the huge one are skipped";
}

TEST_F(AccountFilesTest, AccountFolderNamesCountAsThePlayers) {
  // No names are passed in, yet the folder name ANNA matches "anna" in lower case.
  Account("_classic_era_", "ANNA", "KorvelDB = { npcs = { [1] = { seen = \"anna\" }, [2] = { seen = \"Hogger\" } } }");
  const CollectedWorld got = CollectWorldData({Flavor("_classic_era_")}, {});
  // Only the matching field is dropped, so entry 1 stays as an empty object.
  EXPECT_EQ(got.world->tables[1].at("1"), "{}");
  EXPECT_EQ(got.world->tables[1].at("2"), "{\"seen\":\"Hogger\"}");
}

TEST_F(AccountFilesTest, NoFilesNoWorldData) {
  // With no account file at all, the world is empty and the client is the empty string.
  const CollectedWorld got = CollectWorldData({Flavor("_classic_era_")}, {});
  EXPECT_TRUE(got.world->Empty());
  EXPECT_EQ(got.client, "");
}

}  // namespace
}  // namespace kv::contribute
