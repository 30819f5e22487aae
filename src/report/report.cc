/*
 * Builds the weekly report. It merges the addon's week log with days rebuilt from the save
 * history, then cuts the merged rows into windows counted back from today's date in the zone: this
 * week, the week before, each of the seven days, and rows by level. Comparisons, headline, tips
 * and share text are filled in only when this week counts as enough.
 */
#include "report/report.h"

#include "report/calendar.h"
#include "report/round.h"
#include "report/rows.h"
#include "report/texts.h"

namespace kv::report {
namespace {

// Both conditions are needed: 30 minutes with no experience, or experience in less time, is not
// enough.
bool PlayedEnough(const Window& w) { return w.minutes >= kEnoughMinutes && w.xp > 0; }

}  // namespace

Report Build(std::span<const contract::WeekDay> weekLog, std::span<const session::Point> history,
             SystemTime now, Zone zone) {
  const std::vector<contract::WeekDay> saved = FromHistory(history, zone);
  Merged merged = merge(weekLog, saved);
  const std::span<const Row> rows = merged.rows;

  Report report;
  report.source = std::move(merged.source);
  const auto today = DateOf(now, zone);
  const auto day = [&](int offset) { return DayText(AddDays(today, offset)); };

  // day(-6) to day(0) covers seven dates, both ends included. For today 2026-04-12 that is 04-06
  // to 04-12, and the week before is 03-30 to 04-05.
  report.week = window(rows, day(-6), day(0));
  Window last = window(rows, day(-13), day(-7));
  if (PlayedEnough(last)) report.lastWeek = std::move(last);
  // Counting n down from 6 puts the days oldest first.
  for (int n = 6; n >= 0; --n) {
    const Window one = window(rows, day(-n), day(-n));
    report.days.push_back(Day{one.from, one.minutes, one.xp, one.speed});
  }
  report.levels = levelRows(rows, day(-6), day(0));
  report.enough = PlayedEnough(report.week);

  // Returning early leaves vsTypical at 0 and leaves vsLastWeek, tips and share empty.
  if (!report.enough) {
    report.headline = "Play at least 30 minutes this week and your report card fills in.";
    return report;
  }
  // A speed of 1 matches the typical pace: 1.25 gives 25 and 0.9 gives -10.
  report.vsTypical = RoundToWhole<int>((report.week.speed - 1) * 100);
  // With last week's speed at zero, the division is skipped and vsLastWeek stays empty. For
  // example, 1.2 against 1.0 gives 20.
  if (report.lastWeek && report.lastWeek->speed > 0) {
    report.vsLastWeek = RoundToWhole<int>((report.week.speed / report.lastWeek->speed - 1) * 100);
  }
  // The headline and share text read the whole report, so they come after the comparisons are set.
  report.headline = headline(report);
  report.tips = tips(report.week);
  report.share = share(report);
  return report;
}

}  // namespace kv::report
