/*
 * Holds the fixed table of the planner's eight features in dashboard order, and a lookup by id
 * over it. Both functions hand out references and pointers into one static vector that lives for
 * the rest of the program.
 */
#include "endgame/facts.h"

#include <algorithm>

namespace kv::endgame {

const std::vector<Info>& Features() {
  // A function-local static is built once, on the first call, and C++ makes that construction
  // thread-safe, so every caller sees the same rows.
  static const std::vector<Info> features = {
      {"gold", "Gold goal", "Set a gold target and get tonight's best plan to reach it.", "Plan tonight"},
      {"gear", "Gear Journey", "The dungeon and raid upgrades worth the most to you, and this week's runs.",
       "Plan my week"},
      {"recap", "Weekly recap", "Your week in numbers, a grade and a card to share.", "Write my recap"},
      {"debrief", "Dungeon debrief", "How your last run went and whether to keep farming it.",
       "Debrief my run"},
      {"raid", "Raid Ready", "Keys, attunements, consumables and resistances before raid night.", "Check me"},
      {"alts", "Alt coach", "Which alt to level next and what it gives your account.", "Pick my next alt"},
      {"craft", "Crafting profit", "Which of your recipes sell for more than their materials.", "Find profit"},
      {"pvp", "PvP rank", "Honor this week and what the next rank takes.", "Plan my rank"},
  };
  return features;
}

const Info* FindFeature(std::string_view feature) {
  const auto& features = Features();
  const auto found = std::find_if(features.begin(), features.end(),
                                  [&](const Info& info) { return info.feature == feature; });
  // A linear scan that returns the first row whose id matches; an id matching no row gives null.
  return found == features.end() ? nullptr : &*found;
}

}  // namespace kv::endgame
