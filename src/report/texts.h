// The sentences of the weekly report card: the headline, the tips against
// leaked time, the share line and their pieces. Constant texts and pure
// functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report.h"
#include "report/window.h"

namespace kv::report {

// The product's web domain, named at the end of the share line (a build
// setting).
extern const std::string_view kWebDomain;

// "25% faster", "about as fast" (within 2 percent) or "7% slower".
std::string faster(int percent);

// Minutes as "45m" or "5h 03m", rounded to whole minutes.
std::string Duration(double minutes);

// The one-sentence verdict: against last week when that differs by more
// than 2 percent, else against a typical player.
std::string headline(const Report& report);

// Up to three fixes for the largest leaks of `week`, largest first; a single
// tip to update the addon when the week was not measured by it.
std::vector<std::string> tips(const Window& week);

// "My week in WoW: levels 12 to 15, 5h 03m played, 1.7 h per level, ..."
std::string share(const Report& report);

}  // namespace kv::report
