/*
 * Tests the clean-up of upgrade paths. It checks which options are dropped as doubtful or
 * unusable, and how slot ids, levels, sources, text lengths and counts are bounded. A helper
 * builds options with a fixed quest source and place, so each case varies only the item, note or
 * level.
 */
#include "advisor/upgrade_paths.h"

#include <string>

#include <gtest/gtest.h>

#include "advisor/advice.h"

namespace kv::advisor {
namespace {

// The default level 20 lies within 0 to 80, so it survives unless a case overrides it.
UpgradeOption Option(std::string item, std::string note = "", int64_t level = 20) {
  return UpgradeOption{std::move(item), "quest", "Kodo Roundup - Warug, Barrens (45, 59)", level,
                       std::move(note)};
}

TEST(CleanUpgradePathsTest, DropsDoubtfulAndUnusableOptions) {
  struct Case {
    UpgradeOption option;
    bool kept;
  };
  const Case cases[] = {
      {Option("Kodo Cloak"), true},
      {Option("Kodo Cloak?"), false},
      {Option("Probably Kodo Cloak?"), true},
      {Option("Mail belt (NOT USABLE by mages)"), false},
      {Option("Cloak", "Unusable for you"), false},
      {Option("Cloak", "probably drops there"), true},
      {Option("Shield - n/a"), false},
      {Option("Staff you can't use"), false},
      {Option("Robe, not suitable"), false},
      {Option("  \n "), false},
      // The word counts even where the text is later cut.
      {Option(std::string(100, 'x') + " not applicable"), false},
      {Option("Cloak", std::string(200, 'n') + " not usable"), false},
  };
  // Each option sits alone in slot 15, so a kept option returns one slot, and a dropped one leaves
  // the slot empty and removed.
  for (const Case& c : cases) {
    UpgradePaths paths;
    paths.slots = {SlotUpgrade{15, "Grey cloak", {c.option}}};
    const UpgradePaths clean = CleanUpgradePaths(paths);
    EXPECT_EQ(clean.slots.size(), c.kept ? 1u : 0u) << c.option.item << " / " << c.option.note;
  }
}

TEST(CleanUpgradePathsTest, KeepsSlotsOneToNineteenAndCapsCounts) {
  UpgradePaths paths;
  // An 8 MiB summary is cut to 240 bytes.
  paths.summary = std::string(8 << 20, 's');
  paths.slots.push_back(SlotUpgrade{0, "", {Option("Helm")}});
  paths.slots.push_back(SlotUpgrade{20, "", {Option("Helm")}});
  paths.slots.push_back(SlotUpgrade{1, std::string(200, 'w'),
                                    {Option(std::string(100, 'i'), "", 95), Option("B", "", -1), Option("C"),
                                     Option("D")}});
  for (int64_t slot = 2; slot <= 19; ++slot) paths.slots.push_back(SlotUpgrade{slot, "", {Option("Ring")}});
  // Index 2 is the slot-1 entry, because the two rejected slots come first. Its option "B" gets a
  // source outside the list, which must be cleared.
  paths.slots[2].options[1].source = "mailbox";
  const UpgradePaths clean = CleanUpgradePaths(paths);
  EXPECT_EQ(clean.summary.size(), 240u);
  // Slots 0 and 20 are dropped, then the eight-slot cap keeps slots 1 to 8 of the nineteen valid
  // ones.
  ASSERT_EQ(clean.slots.size(), 8u);
  EXPECT_EQ(clean.slots[0].slot, 1);
  EXPECT_EQ(clean.slots[7].slot, 8);
  const SlotUpgrade& head = clean.slots[0];
  EXPECT_EQ(head.why.size(), 140u);
  // Four options meet the cap of three, so "D" is never looked at.
  ASSERT_EQ(head.options.size(), 3u);
  EXPECT_EQ(head.options[0].item.size(), 80u);
  // Levels 95 and -1 both fall outside 0 to 80 and become 0, while "C" keeps its 20 and its quest
  // source.
  EXPECT_EQ(head.options[0].level, 0);
  EXPECT_EQ(head.options[1].level, 0);
  EXPECT_EQ(head.options[1].source, "");
  EXPECT_EQ(head.options[2].level, 20);
  EXPECT_EQ(head.options[2].source, "quest");
}

TEST(UpgradesPromptTest, OpensItsSectionAndNamesTheSchema) {
  EXPECT_TRUE(UpgradesSystemPrompt().starts_with(kCoachPrompt));
  EXPECT_NE(UpgradesSystemPrompt().find("\nPlan gear upgrades.\n"), std::string::npos);
  // The path runs through the slots array's item schema into the options array's item schema.
  const json::Json option =
      upgradesSchema()["properties"]["slots"]["items"]["properties"]["options"]["items"];
  EXPECT_EQ(option["properties"]["level"], json::Json({{"type", "integer"}}));
  EXPECT_EQ(option["properties"]["source"]["enum"].size(), 7u);
}

}  // namespace
}  // namespace kv::advisor
