// The weekly recap as plain text, the way it is e-mailed. Pure function,
// safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "endgame/facts.h"

namespace kv::endgame {

// "Weekly recap for <name> (grade X)", the headline, the numbered steps with
// their details indented beneath, the watch list and the share line.
std::string RecapText(std::string_view name, const EndgameReport& report);

}  // namespace kv::endgame
