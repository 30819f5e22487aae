/*
 * Builds the e-mailed recap by appending the title with an optional grade, the headline and the
 * numbered steps, then the watch list and share line when they are present.
 */
#include "endgame/recap.h"

#include <fmt/format.h>

namespace kv::endgame {

std::string RecapText(std::string_view name, const EndgameReport& report) {
  std::string text = fmt::format("Weekly recap for {}", name);
  if (!report.grade.empty()) text += fmt::format(" (grade {})", report.grade);
  text += fmt::format("\n\n{}\n\nNext week:\n", report.headline);
  // Steps are numbered from 1, and the "Next week:" heading is written even when there are no
  // steps.
  for (size_t i = 0; i < report.steps.size(); ++i) {
    text += fmt::format("{}. {}\n   {}\n", i + 1, report.steps[i].title, report.steps[i].detail);
  }
  if (!report.watch.empty()) {
    text += "\nWatch out for:\n";
    for (const auto& entry : report.watch) text += fmt::format("- {}\n", entry);
  }
  if (!report.shareLine.empty()) text += fmt::format("\nShare it: {}\n", report.shareLine);
  return text;
}

}  // namespace kv::endgame
