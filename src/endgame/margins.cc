/*
 * Turns each priced recipe into a Margin: the sale after a 5% cut, the summed reagent cost, the
 * profit rounded to cents of gold, and the profit as a percent of cost, sorted by profit. Sums in
 * copper saturate instead of wrapping.
 */
#include "endgame/margins.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "report/round.h"
#include "session/saturating.h"
#include "endgame/week.h"

namespace kv::endgame {
namespace {

// price x count, held within 64 bits (a damaged save may hold absurd ones).
int64_t MulSat(int64_t price, int64_t count) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(price, count, &product)) return product;
  // On overflow, the sign of the true product picks the bound: opposite signs give INT64_MIN and
  // like signs give INT64_MAX.
  return (price < 0) != (count < 0) ? INT64_MIN : INT64_MAX;
}

}  // namespace

std::vector<Margin> Margins(std::span<const contract::Recipe> recipes) {
  std::vector<Margin> margins;
  for (const auto& recipe : recipes) {
    const int64_t price = recipe.price;
    if (price <= 0) continue;
    Margin margin;
    margin.profession = recipe.profession;
    margin.name = recipe.name;
    // A makes of zero or less counts as one item per craft.
    const double makes = recipe.makes > 0 ? recipe.makes : 1;
    // For example, a price of 10000 copper with makes 1 gives 10000 × 0.95 = 9500 copper, which is
    // 0.95 gold.
    const auto sell = report::RoundToWhole<int64_t>(std::trunc(makes * static_cast<double>(price) * 0.95));
    margin.sellGold = GoldOf(sell);
    int64_t cost = 0;
    for (const auto& reagent : recipe.reagents) {
      if (reagent.price > 0) {
        cost = session::AddSat(cost, MulSat(reagent.price, reagent.count));
      } else {
        margin.unpricedReagents.push_back(
            reagent.name.empty() ? fmt::format("item {}", reagent.itemID) : reagent.name);
      }
    }
    margin.costGold = GoldOf(cost);
    margin.profitGold = std::round((margin.sellGold - margin.costGold) * 100) / 100;
    // With no priced reagent the cost is zero, and percent stays 0 instead of dividing by zero.
    margin.percent = margin.costGold > 0 ? std::round(margin.profitGold / margin.costGold * 100) : 0;
    margins.push_back(std::move(margin));
  }
  std::stable_sort(margins.begin(), margins.end(),
                   [](const Margin& a, const Margin& b) { return a.profitGold > b.profitGold; });
  return margins;
}

}  // namespace kv::endgame
