#include "contract/inbox_file.h"

#include <gtest/gtest.h>

#include <string>

#include "luav/reader.h"
#include "support/sample_inbox.h"

namespace kv::contract {
namespace {

using testing::SampleInbox;

TEST(InboxFileTest, WritesTheExactFileText) {
  Inbox inbox = SampleInbox("Thrall-Whitemane", 7);
  inbox.latency = 42;
  inbox.source = "Claude";
  inbox.headline = "Finish the Barrens quests";
  inbox.steps = {{"turnin", "Hand in \"Lost\" at the Crossroads", "", {870}}};
  inbox.tips = {{"safety", "Watch for Kolkar"}};
  inbox.answer = Answer{"", "Go north."};
  auto file = InboxFile({{"Thrall-Whitemane", inbox}},
                        InboxHeader("1.4.0", "2026-03-14 09:05"));
  ASSERT_TRUE(file.ok()) << file.error().Text();
  EXPECT_EQ(*file,
            "-- Written by Wayloom Companion 1.4.0 on 2026-03-14 09:05.\n"
            "-- Advice for the Wayloom addon. It holds data only and is replaced on every update.\n"
            "local _, ns = ...\n"
            "ns.companionInbox = {\n"
            "  [\"characters\"] = {\n"
            "    [\"Thrall-Whitemane\"] = {\n"
            "      [\"answer\"] = {\n"
            "        [\"text\"] = \"Go north.\",\n"
            "      },\n"
            "      [\"basedOnSeq\"] = 7,\n"
            "      [\"character\"] = \"Thrall-Whitemane\",\n"
            "      [\"contract\"] = 1,\n"
            "      [\"generatedAt\"] = 1714550000,\n"
            "      [\"headline\"] = \"Finish the Barrens quests\",\n"
            "      [\"latency\"] = 42,\n"
            "      [\"skips\"] = {\n"
            "      },\n"
            "      [\"source\"] = \"Claude\",\n"
            "      [\"status\"] = \"ok\",\n"
            "      [\"steps\"] = {\n"
            "        {\n"
            "          [\"kind\"] = \"turnin\",\n"
            "          [\"questIDs\"] = {\n"
            "            870,\n"
            "          },\n"
            "          [\"text\"] = \"Hand in \\\"Lost\\\" at the Crossroads\",\n"
            "        },\n"
            "      },\n"
            "      [\"tips\"] = {\n"
            "        {\n"
            "          [\"kind\"] = \"safety\",\n"
            "          [\"text\"] = \"Watch for Kolkar\",\n"
            "        },\n"
            "      },\n"
            "    },\n"
            "  },\n"
            "  [\"contract\"] = 1,\n"
            "}\n");
}

TEST(InboxFileTest, CharactersInByteOrderAndAnEmptyMap) {
  auto two = InboxFile({{"B-Realm", SampleInbox("B-Realm", 1)}, {"A-Realm", SampleInbox("A-Realm", 2)}}, "h");
  ASSERT_TRUE(two.ok());
  const size_t a = two->find("[\"A-Realm\"]");
  const size_t b = two->find("[\"B-Realm\"]");
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  EXPECT_LT(a, b);

  auto none = InboxFile({}, "h");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none,
            "-- h\nlocal _, ns = ...\nns.companionInbox = {\n"
            "  [\"characters\"] = {\n  },\n  [\"contract\"] = 1,\n}\n");
}

TEST(InboxFileTest, HeaderLinesAreTrimmedAndCleaned) {
  struct Case {
    const char* name;
    std::string header;
    std::string want;
  } cases[] = {
      {"two lines", "one\ntwo", "-- one\n-- two\n"},
      {"white space around the whole text", "\n\n  one\n\ntwo \n\n", "-- one\n-- \n-- two\n"},
      {"escapes and controls", "a|cffb\r\x01z", "-- a/cffb z\n"},
      {"long line", std::string(250, 'x'), "-- " + std::string(197, 'x') + "...\n"},
      {"empty", "", "-- \n"},
  };
  for (const Case& c : cases) {
    auto file = InboxFile({}, c.header);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->substr(0, file->find("local _, ns")), c.want) << c.name;
  }
}

// The table part reads back with our own Lua reader to the values meant,
// numbers included, whatever bytes the texts held.
TEST(InboxFileTest, TableReadsBackToTheInbox) {
  Inbox inbox = SampleInbox("K\xC3\xA9l-R\xE9" "alm", 2147483647);
  inbox.generatedAt = 4102444800;
  inbox.latency = 4294967297;
  inbox.error = "bad\xFF bytes \"quoted\" \\ ]] \n";
  inbox.status = "error";
  inbox.skips = {{-3, "neg"}};
  auto file = InboxFile({{inbox.character, inbox}}, "h");
  ASSERT_TRUE(file.ok()) << file.error().Text();
  const std::string marker = "ns.companionInbox = ";
  auto document = luav::ParseFile("X = " + file->substr(file->find(marker) + marker.size()));
  ASSERT_TRUE(document.ok()) << document.error().Text();
  const luav::Value top = document->Find("X");
  EXPECT_EQ(top.Find("contract").number(), 1);
  // The map key is the character key as given; the texts inside went
  // through JSON, where a bad byte becomes U+FFFD.
  const luav::Value read = top.Find("characters").Find(inbox.character);
  ASSERT_TRUE(read.is_map());
  EXPECT_EQ(read.Find("character").string(), "K\xC3\xA9l-R\xEF\xBF\xBD" "alm");
  EXPECT_EQ(read.Find("basedOnSeq").number(), 2147483647);
  EXPECT_EQ(read.Find("generatedAt").number(), 4102444800.0);
  EXPECT_EQ(read.Find("latency").number(), 4294967297.0);
  EXPECT_EQ(read.Find("error").string(), "bad\xEF\xBF\xBD bytes \"quoted\" \\ ]] \n");
  EXPECT_EQ(read.Find("status").string(), "error");
  EXPECT_EQ(read.Find("skips")[0].Find("questID").number(), -3);
  EXPECT_FALSE(read.Contains("answer"));
  EXPECT_FALSE(read.Contains("headline"));
}

}  // namespace
}  // namespace kv::contract
