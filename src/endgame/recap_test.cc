/*
 * Checks the exact output of RecapText for a report with steps only, and for one with a grade, a
 * watch list and a share line but no steps.
 */
#include "endgame/recap.h"

#include <gtest/gtest.h>

namespace kv::endgame {
namespace {

TEST(RecapTextTest, TwoStepsWithoutWatchList) {
  EndgameReport report;
  report.headline = "Six runs, two blues.";
  report.steps = {{"Run Stratholme", "Live side first."}, {"Buy flasks", "Two of each."}};
  EXPECT_EQ(RecapText("Thrall", report),
            "Weekly recap for Thrall\n\nSix runs, two blues.\n\nNext week:\n"
            "1. Run Stratholme\n   Live side first.\n2. Buy flasks\n   Two of each.\n");
}

TEST(RecapTextTest, GradeWatchListAndShareLine) {
  EndgameReport report;
  report.headline = "A strong week.";
  report.grade = "B";
  report.watch = {"Stale prices"};
  report.shareLine = "9 runs this week.";
  // With no steps, the "Next week:" heading still appears and is followed directly by the blank
  // line before the watch list.
  EXPECT_EQ(RecapText("Jaina", report),
            "Weekly recap for Jaina (grade B)\n\nA strong week.\n\nNext week:\n"
            "\nWatch out for:\n- Stale prices\n\nShare it: 9 runs this week.\n");
}

}  // namespace
}  // namespace kv::endgame
