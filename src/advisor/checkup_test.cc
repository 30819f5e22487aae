/*
 * Checks CleanReview's cap, trimming, cutting and clearing rules, and that the check-up prompt and
 * the review schema open as the providers expect.
 */
#include "advisor/checkup.h"

#include <string>

#include <gtest/gtest.h>

#include "advisor/advice.h"

namespace kv::advisor {
namespace {

// The action is fixed, and area and impact default to valid values, so each test varies only what
// it checks.
Finding Make(std::string finding, std::string area = "gear", std::string impact = "high") {
  return Finding{std::move(area), std::move(impact), std::move(finding), "Do it"};
}

TEST(CleanReviewTest, KeepsTheFirstEightFindingsThatSurvive) {
  Review review;
  review.summary = "  Train\n\nfirst. ";
  // Whitespace-only text cleans to empty. This leading finding must be dropped without taking a
  // place, which leaves "Finding 0" first.
  review.findings.push_back(Make(" \t "));
  for (int i = 0; i < 10'000; ++i) review.findings.push_back(Make("Finding " + std::to_string(i)));
  const Review clean = CleanReview(review);
  // Clean trims both ends and collapses the inner blank line into one space.
  EXPECT_EQ(clean.summary, "Train first.");
  ASSERT_EQ(clean.findings.size(), 8u);
  EXPECT_EQ(clean.findings[0].finding, "Finding 0");
  EXPECT_EQ(clean.findings[7].finding, "Finding 7");
}

TEST(CleanReviewTest, CutsTextsAndClearsUnknownAreasAndImpacts) {
  Review review;
  // An 8 MiB summary shows that the 300-character cut holds for very long input, with the "..."
  // counted inside the 300.
  review.summary = std::string(8 << 20, 'x');
  review.findings = {Make(std::string(500, 'f'), "mount", "HIGH"), Make("Bags full", "bags", "low")};
  review.findings[0].action = std::string(500, 'a');
  const Review clean = CleanReview(review);
  EXPECT_EQ(clean.summary.size(), 300u);
  EXPECT_TRUE(clean.summary.ends_with("..."));
  ASSERT_EQ(clean.findings.size(), 2u);
  EXPECT_EQ(clean.findings[0].finding.size(), 200u);
  EXPECT_EQ(clean.findings[0].action.size(), 240u);
  EXPECT_EQ(clean.findings[0].area, "");
  EXPECT_EQ(clean.findings[0].impact, "");
  EXPECT_EQ(clean.findings[1].area, "bags");
  EXPECT_EQ(clean.findings[1].impact, "low");
}

TEST(CheckupPromptTest, OpensItsSectionAndSchemaAsAgreed) {
  EXPECT_TRUE(CheckupSystemPrompt().starts_with(kCoachPrompt));
  EXPECT_NE(CheckupSystemPrompt().find(
                "\nDo a character check-up: find what most holds this character back from leveling (or earning "
                "gold) faster, and what to do about it.\n"),
            std::string::npos);
  const json::Json schema = reviewSchema();
  // Compat sends this schema with strict set; these checks cover the closed object and the
  // required list that such a schema carries.
  EXPECT_EQ(schema["additionalProperties"], false);
  EXPECT_EQ(schema["properties"]["findings"]["items"]["properties"]["impact"]["enum"],
            json::Json::array({"high", "medium", "low"}));
  EXPECT_EQ(schema["properties"]["findings"]["items"]["required"],
            json::Json::array({"area", "impact", "finding", "action"}));
}

}  // namespace
}  // namespace kv::advisor
