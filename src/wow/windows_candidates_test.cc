/*
 * Checks RegistryRoots against a map-backed lookup of registry values, and checks the length and
 * order of WindowsCandidateRoots.
 */
#include "wow/windows_candidates.h"

#include <gtest/gtest.h>

#include <map>

namespace kv::wow {
namespace {

TEST(WindowsCandidatesTest, RegistryRootsCleanedWithFlavourFoldersLiftedToTheirParent) {
  const struct {
    const char* name;
    std::map<std::string_view, std::string> values;
    std::vector<std::string> want;
  } cases[] = {
      {"nothing installed", {}, {}},
      {"both views, in key order",
       {{kInstallKeys[1], "D:\\Games\\World of Warcraft\\"}, {kInstallKeys[0], "C:\\Program Files (x86)\\World of Warcraft\\"}},
       {"C:/Program Files (x86)/World of Warcraft", "D:/Games/World of Warcraft"}},
      {"a flavour folder", {{kInstallKeys[0], "E:\\WoW\\_classic_era_\\"}}, {"E:/WoW"}},
      {"dots and doubled separators", {{kInstallKeys[0], "C:\\Spiele\\\\x\\..\\Wörld of Warcraft\\."}},
       {"C:/Spiele/Wörld of Warcraft"}},
      {"empty values skipped", {{kInstallKeys[0], ""}, {kInstallKeys[1], "F:\\WoW"}}, {"F:/WoW"}},
  };
  for (const auto& c : cases) {
    // Keys absent from the case's map answer nullopt, as a missing registry value would.
    const auto lookup = [&](std::string_view key) -> std::optional<std::string> {
      const auto it = c.values.find(key);
      if (it == c.values.end()) return std::nullopt;
      return it->second;
    };
    // In "both views" the map lists the second key first, yet the output follows kInstallKeys
    // order, so the order comes from the keys, not from the lookup.
    EXPECT_EQ(RegistryRoots(lookup), c.want) << c.name;
  }
}

TEST(WindowsCandidatesTest, RegistryFirstThenSixFoldersOnDrivesCToH) {
  const auto roots = WindowsCandidateRoots({"D:/Games/World of Warcraft"});
  // One registry root plus six drives times six folders gives 37; indexes 1 to 6 are drive C, and
  // index 7 starts D.
  ASSERT_EQ(roots.size(), 37u);
  EXPECT_EQ(roots[0], "D:/Games/World of Warcraft");
  EXPECT_EQ(roots[1], "C:/Program Files (x86)/World of Warcraft");
  EXPECT_EQ(roots[6], "C:/Battle.net/World of Warcraft");
  EXPECT_EQ(roots[7], "D:/Program Files (x86)/World of Warcraft");
  EXPECT_EQ(roots[36], "H:/Battle.net/World of Warcraft");
}

}  // namespace
}  // namespace kv::wow
