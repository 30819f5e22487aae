/*
 * Tests Margins on hand-built recipes. They check the cut and the profit arithmetic, the handling
 * of unpriced reagents and recipes, the order kept among equal profits, and saturation on absurd
 * values.
 */
#include "endgame/margins.h"
#include "endgame/week.h"

#include <climits>

#include <gtest/gtest.h>

namespace kv::endgame {
namespace {

// makes defaults to 0, which Margins counts as one item per craft.
contract::Recipe Recipe(std::string name, int64_t price, std::vector<contract::Reagent> reagents, double makes = 0) {
  contract::Recipe recipe;
  recipe.profession = "Alchemy";
  recipe.name = std::move(name);
  recipe.price = price;
  recipe.makes = makes;
  recipe.reagents = std::move(reagents);
  return recipe;
}

contract::Reagent Reagent(json::Int id, json::Int count, int64_t price, std::string name = "") {
  contract::Reagent reagent;
  reagent.itemID = id;
  reagent.count = count;
  reagent.price = price;
  reagent.name = std::move(name);
  return reagent;
}

TEST(MarginsTest, SaleAfterTheCutAgainstPricedReagents) {
  const auto margins = Margins(std::vector{Recipe("Elixir", 10000, {Reagent(1, 3, 2000, "Herb")})});
  ASSERT_EQ(margins.size(), 1u);
  EXPECT_DOUBLE_EQ(margins[0].sellGold, 0.95);
  // Worked through: the sale is 10000 × 0.95 = 9500 copper, or 0.95g. The cost is 3 × 2000 = 6000
  // copper, or 0.6g. The profit is 0.35g, and 0.35 / 0.6 = 58.3%, which rounds to 58.
  EXPECT_DOUBLE_EQ(margins[0].costGold, 0.6);
  EXPECT_DOUBLE_EQ(margins[0].profitGold, 0.35);
  EXPECT_DOUBLE_EQ(margins[0].percent, 58);
}

TEST(MarginsTest, UnpricedReagentsUnpricedRecipesAndOrder) {
  const auto margins = Margins(std::vector{
      Recipe("No price", 0, {}),
      Recipe("Small", 20000, {Reagent(7, 1, 0, "Vial"), Reagent(8, 2, 0)}),
      Recipe("Stack of five", 10000, {Reagent(1, 1, 10000)}, 5),
      Recipe("Also small", 20000, {}),
  });
  // "No price" is dropped, leaving three. "Small" and "Also small" both sell for 20000 × 0.95 =
  // 1.9g with no priced cost, so they tie.
  ASSERT_EQ(margins.size(), 3u);
  EXPECT_EQ(margins[0].name, "Stack of five");  // 5 x 0.95g - 1g
  EXPECT_DOUBLE_EQ(margins[0].profitGold, 3.75);
  // Equal profits keep the recipes' order.
  EXPECT_EQ(margins[1].name, "Small");
  EXPECT_EQ(margins[1].unpricedReagents, (std::vector<std::string>{"Vial", "item 8"}));
  EXPECT_DOUBLE_EQ(margins[1].percent, 0);  // nothing priced to compare with
  EXPECT_EQ(margins[2].name, "Also small");
}

TEST(MarginsTest, AbsurdPricesSaturate) {
  const auto margins = Margins(std::vector{
      Recipe("Damaged", LLONG_MAX, {Reagent(1, LLONG_MAX, LLONG_MAX), Reagent(2, 2, LLONG_MAX)}, 1e30)});
  ASSERT_EQ(margins.size(), 1u);
  EXPECT_DOUBLE_EQ(margins[0].sellGold, GoldOf(LLONG_MAX));
  EXPECT_DOUBLE_EQ(margins[0].costGold, GoldOf(LLONG_MAX));
}

}  // namespace
}  // namespace kv::endgame
