/*
 * Tests the session review's clean-up and user message. Unknown grades fall back to C, and texts
 * and lists are cut to the sizes CleanSessionReport keeps. SessionMessage writes the session's
 * copper as game money, and the system prompt carries the task section.
 */
#include "advisor/session_review.h"

#include <string>

#include <gtest/gtest.h>

#include "advisor/advice.h"
#include "advisor/state_text.h"

namespace kv::advisor {
namespace {

TEST(CleanSessionReportTest, GradesOutsideAToFBecomeC) {
  const std::pair<std::string, std::string> cases[] = {
      {"A", "A"}, {"F", "F"}, {"E", "C"}, {"a", "C"}, {"B+", "C"}, {"", "C"}, {" B", "C"}};
  for (const auto& [grade, want] : cases) {
    SessionReport report;
    report.grade = grade;
    EXPECT_EQ(CleanSessionReport(report).grade, want) << grade;
  }
}

TEST(CleanSessionReportTest, CutsTextsAndListsToTheirRoom) {
  SessionReport report;
  report.grade = "B";
  report.headline = std::string(300, 'h');
  report.shareLine = std::string(300, 's');
  // Empty and blank entries take no slot among the three kept wins.
  report.wins = {"", "one", "two", "  ", "three", "four"};
  report.timeLost = {"a", "b", "c", "d", "e", std::string(300, 't')};
  report.nextTime = {{"", "why"}, {"First", std::string(300, 'w')}, {"Second", ""}, {"Third", ""}, {"Fourth", ""}};
  // The lengthened action belongs to the first tip that survives, so nextTime[0] shows both cuts:
  // 180 bytes for action, 200 for why.
  report.nextTime[1].action = std::string(300, 'x');
  const SessionReport clean = CleanSessionReport(report);
  EXPECT_EQ(clean.headline.size(), 200u);
  EXPECT_EQ(clean.shareLine.size(), 140u);
  EXPECT_EQ(clean.wins, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(clean.timeLost, (std::vector<std::string>{"a", "b", "c", "d"}));
  ASSERT_EQ(clean.nextTime.size(), 3u);
  EXPECT_EQ(clean.nextTime[0].action.size(), 180u);
  EXPECT_EQ(clean.nextTime[0].why.size(), 200u);
  // The empty-action tip is skipped, so "Third" lands in the last slot and "Fourth" is cut.
  EXPECT_EQ(clean.nextTime[2].action, "Third");
}

TEST(SessionMessageTest, WritesTheSessionMoneyAsTheGameShowsIt) {
  contract::Snapshot snapshot;
  snapshot.character.name = "Thrall";
  // -34100 copper is 3 gold and 41 silver with no copper, so it is written "-3g 41s". minutes is
  // no money key and stays a number.
  const std::string message = SessionMessage(snapshot, R"({"minutes":75,"moneyGained":-34100})");
  EXPECT_EQ(message, "Session:\n{\"minutes\":75,\"moneyGained\":\"-3g 41s\"}"
                     "\n\nGame snapshot at the end of the session:\n" + StateText(snapshot));
  EXPECT_NE(SessionSystemPrompt().find(
                "\nReview the play session that just ended, like a leveling coach reviewing a match.\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kv::advisor
