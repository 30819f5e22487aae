// The files exchanged with the addon against the real Lua 5.1: every inbox
// file we write loads the way the game loads it and holds exactly the values
// we meant, and a snapshot file in the game's own layout reads to the
// Snapshot it describes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "contract/inbox_file.h"
#include "contract/lua_json.h"
#include "contract/snapshot.h"
#include "luav/reader.h"
#include "lua51_test_fixture.h"
#include "support/lua_canon.h"
#include "support/sample_inbox.h"

namespace kv::contract {
namespace {

using testing::SampleInbox;

using testing::ReadFileBytes;

// A parse failure is recorded and an empty Json is returned, so the comparison that follows fails
// rather than reading an unset value.
json::Json ParseJson(std::string_view text) {
  auto parsed = json::Parse(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : json::Json();
}

class AddonFilesTest : public testing::Lua51Test {
 protected:
  // Writes each file, loads them all in Lua as the game does, and returns
  // what Lua held in ns.companionInbox for each, canonically.
  std::vector<std::string> LoadInLua(const std::vector<std::string>& files) {
    // All files go to one Lua run: the command is "inbox" followed by each quoted path, so
    // dumps[i] lines up with files[i].
    std::string args = "inbox";
    std::vector<std::string> paths;
    for (size_t i = 0; i < files.size(); ++i) {
      paths.push_back(dir_.Write(fmt::format("inbox{}/Inbox.lua", i), files[i]));
      args += fmt::format(" '{}'", paths.back());
    }
    EXPECT_TRUE(RunLua(args));
    std::vector<std::string> dumps;
    // Each file must leave its dump at its own path plus ".dump"; a missing dump reads back as
    // text that cannot match.
    for (const std::string& path : paths) dumps.push_back(ReadFileBytes(path + ".dump"));
    return dumps;
  }
};

// Hand-written expectations: what the addon must find, number for number.
TEST_F(AddonFilesTest, InboxFilesHoldWhatWeMeant) {
  // full sets every optional field, with quotes, long brackets, backslashes, a tab, a newline and
  // multi-byte text, so each field's escaping is checked at least once.
  Inbox full = SampleInbox("Thrall-Whitemane", 12);
  full.latency = 35;
  full.source = "Claude";
  full.headline = "Hand in \"Centaur Bracers\"";
  full.steps = {{"turnin", "Go to [[Crossroads]]", "C:\\path \xC3\xA9 \xF0\x9F\x90\x89", {855, 870}},
                {"travel", "Fly", "", {}}};
  full.tips = {{"safety", "Tab\there"}};
  full.skips = {{848, "Fungal Spores", ""}};
  full.answer = Answer{"Where next?", "North.\nThen east."};

  Inbox failed = SampleInbox("Jaina-Whitemane", 0);
  failed.status = "error";
  failed.error = "No key\a set \xFF.";  // never sanitised: still loads

  struct Case {
    const char* name;
    std::map<std::string, Inbox> inboxes;
    const char* want;  // ns.companionInbox as JSON
  } cases[] = {
      {"minimal", {{"A-Realm", SampleInbox("A-Realm", 7)}},
       R"({"characters":{"A-Realm":{"contract":1,"character":"A-Realm","basedOnSeq":7,)"
       R"("generatedAt":1714550000,"status":"ok","steps":[],"tips":[],"skips":[]}},"contract":1})"},
      {"no characters", {}, R"({"characters":{},"contract":1})"},
      {"full and failed", {{"Thrall-Whitemane", full}, {"Jaina-Whitemane", failed}},
       R"({"characters":{)"
       R"("Jaina-Whitemane":{"contract":1,"character":"Jaina-Whitemane","basedOnSeq":0,)"
       R"("generatedAt":1714550000,"status":"error","error":"No key\u0007 set \ufffd.",)"
       R"("steps":[],"tips":[],"skips":[]},)"
       R"("Thrall-Whitemane":{"contract":1,"character":"Thrall-Whitemane","basedOnSeq":12,)"
       R"("generatedAt":1714550000,"latency":35,"source":"Claude",)"
       R"("status":"ok","headline":"Hand in \"Centaur Bracers\"",)"
       R"("steps":[{"kind":"turnin","text":"Go to [[Crossroads]]",)"
       R"("detail":"C:\\path é 🐉","questIDs":[855,870]},{"kind":"travel","text":"Fly"}],)"
       R"("tips":[{"kind":"safety","text":"Tab\there"}],)"
       R"("skips":[{"questID":848,"title":"Fungal Spores"}],)"
       R"("answer":{"question":"Where next?","text":"North.\nThen east."}}},"contract":1})"},
  };
  // Every file is built first, and then all are loaded in a single Lua run.
  std::vector<std::string> files;
  for (const Case& c : cases) {
    // Every case uses the same header, and the wanted JSON holds only characters and contract.
    auto file = InboxFile(c.inboxes, InboxHeader("1.4.0", "2026-03-14 09:05"));
    ASSERT_TRUE(file.ok()) << c.name << ": " << file.error().Text();
    files.push_back(*file);
  }
  std::vector<std::string> dumps = LoadInLua(files);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Both sides pass through CanonJson, so only the values in the wanted text matter; empty
    // fields are absent from it, as the travel step's detail and questIDs and the skip's empty
    // third field show.
    EXPECT_EQ(dumps[i], "companionInbox=" + testing::CanonJson(ParseJson(cases[i].want)) + "\n")
        << cases[i].name;
  }
}

// Many sanitised inboxes built from awkward pieces: Lua holds exactly their
// JSON, whatever the texts and numbers were.
TEST_F(AddonFilesTest, SanitizedInboxesLoadAsTheirJson) {
  // A fixed seed of 4242 builds the same 40 files on every run, so a failure can be repeated.
  std::mt19937 rng(4242);
  // The pieces include quote and backslash marks, bracket runs, line breaks, control bytes and raw
  // high bytes, joined in random order so that they meet in varied combinations.
  const char* pieces[] = {"\"", "\\", "]]", "]=]", "[[", "|", "\n", "\r", "\t", "\x07", "\x7F",
                          "\xC3\xA9", "\xF0\x9F\x90\x89", "\xFF", "\xE6\x97", "--", "'",
                          " ", "word", "\\n", "%s", "\xE2\x80\xA8"};
  auto text = [&](int max_pieces) {
    std::string s;
    // n is below max_pieces, so text(30) joins 0 to 29 pieces and may be empty.
    for (int i = 0, n = static_cast<int>(rng() % max_pieces); i < n; ++i) {
      s += pieces[rng() % std::size(pieces)];
    }
    return s;
  };
  // known goes to Sanitize; steps draw quest IDs from 870, 0 to 4 and 2147483647, and skips from 0
  // to 4, so some IDs fall in the set and 0 and 4 do not.
  const std::set<json::Int> known = {1, 2, 3, 870, 2147483647};
  std::vector<std::string> files;
  std::vector<json::Json> meant;
  for (int n = 0; n < 40; ++n) {
    std::map<std::string, Inbox> inboxes;
    // Zero to two characters per file, so some files have no characters at all.
    for (int c = 0, count = static_cast<int>(rng() % 3); c < count; ++c) {
      Inbox inbox = SampleInbox(fmt::format("Name{}-Realm", c), static_cast<int>(rng() % 100000));
      // With the factor of 3, values reach about 1.29e10, beyond the 32-bit range.
      inbox.generatedAt = static_cast<int64_t>(rng()) * 3;
      inbox.latency = static_cast<int>(rng() % 300);
      inbox.status = rng() % 2 ? "error" : "weird";
      inbox.error = text(30);
      inbox.source = text(10);
      inbox.headline = text(60);
      for (int i = 0, steps = static_cast<int>(rng() % 10); i < steps; ++i) {
        inbox.steps.push_back(Step{rng() % 2 ? "pickup" : text(2), text(40), text(40),
                                   {870, static_cast<int>(rng() % 5), 2147483647}});
      }
      for (int i = 0, tips = static_cast<int>(rng() % 7); i < tips; ++i) {
        inbox.tips.push_back(Tip{rng() % 2 ? "gear" : text(2), text(40)});
      }
      for (int i = 0, skips = static_cast<int>(rng() % 8); i < skips; ++i) {
        inbox.skips.push_back(Skip{static_cast<int>(rng() % 5), text(20), text(20)});
      }
      if (rng() % 2) inbox.answer = Answer{text(20), text(300)};
      // Sanitize runs before the expectation is taken, so meant holds the sanitised values, not
      // the raw pieces.
      Sanitize(inbox, known);
      // The names Name0-Realm to Name2-Realm differ within a file, so no inbox replaces another.
      inboxes[inbox.character] = inbox;
    }
    json::Json characters = json::Json::object();
    for (const auto& entry : inboxes) characters[entry.first] = json::ToJson(entry.second);
    meant.push_back(json::Json{{"characters", characters}, {"contract", 1}});
    // The header is random text too, and every file must still load.
    auto file = InboxFile(inboxes, text(50));
    ASSERT_TRUE(file.ok()) << file.error().Text();
    files.push_back(*file);
  }
  std::vector<std::string> dumps = LoadInLua(files);
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(dumps[i], "companionInbox=" + testing::CanonJson(meant[i]) + "\n") << files[i];
  }
}

TEST_F(AddonFilesTest, GameStyleSnapshotReads) {
  // KV_SNAPSHOT_FIXTURE names the snapshot fixture file; an empty read stops the test before
  // anything is parsed.
  const std::string bytes = ReadFileBytes(KV_SNAPSHOT_FIXTURE);
  ASSERT_FALSE(bytes.empty());

  // The JSON step holds what Lua holds after loading the file.
  const std::string copy = dir_.Write("Wayloom.lua", bytes);
  // Real Lua loads the copy and writes its dump next to it as copy.dump.
  ASSERT_TRUE(RunLua(fmt::format("dump '{}'", copy)));
  auto document = luav::ParseFile(bytes);
  ASSERT_TRUE(document.ok()) << document.error().Text();
  // The expected dump line is the hex form of the variable name, '=', then the canonical JSON of
  // what luav parsed for KorvelSync; finding it shows that luav reads the file as real Lua does.
  const std::string line =
      testing::HexBytes("KorvelSync") + "=" +
      testing::CanonJson(LuaToJson(document->Find("KorvelSync"))) + "\n";
  EXPECT_NE(ReadFileBytes(copy + ".dump").find(line), std::string::npos) << line;

  // ReadSnapshot maps the same bytes to the typed Snapshot; the checks sample nested, optional and
  // list fields throughout it.
  auto read = ReadSnapshot(bytes);
  ASSERT_TRUE(read.ok()) << read.error().Text();
  const Snapshot& s = *read;
  EXPECT_EQ(s.seq, 42);
  EXPECT_EQ(s.requestSeq, 42);
  EXPECT_EQ(s.reason, "sync");
  EXPECT_EQ(s.character.key, "Thrall-Whitemane");
  EXPECT_EQ(s.character.level, 23);
  EXPECT_EQ(s.character.xp, 4411);
  EXPECT_EQ(s.character.professions,
            (std::map<std::string, json::Int>{{"Herbalism", 60}, {"Mining", 75}}));
  EXPECT_EQ(s.character.talents->picks.at(0).tree.value, "2");
  EXPECT_EQ(s.location.subzone, "The Crossroads");
  EXPECT_EQ(s.location.world->y, -2596);
  ASSERT_EQ(s.quests.size(), 2u);
  EXPECT_EQ(s.quests[1].id, 855);
  EXPECT_TRUE(s.quests[1].complete);
  EXPECT_EQ(s.quests[0].objectives.at(0).need, 1);
  EXPECT_EQ(s.pickups.at(0).giver, "Apothecary Helbrim");
  EXPECT_EQ(s.plan.steps.at(0).at->x, -441);
  EXPECT_EQ(s.plan.xpPerHour, 21501);
  EXPECT_EQ(s.gear.at(0).quality, 2);
  EXPECT_EQ(s.bags->free, 0);
  // A field absent from the file stays an empty optional rather than becoming zero.
  EXPECT_FALSE(s.endgame->honor.has_value());
  EXPECT_EQ(s.endgame->reputations.at(0).max, 6000);
  EXPECT_EQ(s.mountGoal->short_, 746958);
  EXPECT_EQ(s.mountGoal->perLevel, 0);
  EXPECT_EQ(s.notable.size(), 1u);
  EXPECT_EQ(s.weekLog.at(0).xp, 18000);
  EXPECT_EQ(s.problems, std::vector<std::string>{"bags: bag 3 not ready"});
  // KnownQuestIDs yields 848, 855 and 870 here; 855 is one of the two quests read above.
  EXPECT_EQ(KnownQuestIDs(s), (std::set<json::Int>{848, 855, 870}));
}

}  // namespace
}  // namespace kv::contract
