/*
 * Makes one pass, copying non-blank characters and adding one space per run of blanks, then trims
 * the trailing space.
 */
#include "platform/output_line.h"

namespace kv::platform {

std::string OutputLine(std::string_view output) {
  std::string line;
  for (const char c : output) {
    const bool blank = c == '\n' || c == '\r' || c == '\t' || c == ' ';
    if (blank) {
      // For example "\n a\r\n\tb \n" gives "a b".
      if (!line.empty() && line.back() != ' ') line.push_back(' ');
    } else {
      line.push_back(c);
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace kv::platform
