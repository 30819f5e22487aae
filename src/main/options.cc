/*
 * Turns the arguments after the program name into a ParseOutcome: kRun with filled Options, kHelp,
 * or kBad with a complaint, while UsageText supplies the text the caller prints for the latter
 * two. ParseOptions walks the arguments left to right, splits each into a name and an optional
 * value, and dispatches on the name. A help flag or the first error returns at once, so later
 * arguments are never looked at.
 */
#include "main/options.h"

#include <fmt/format.h>

#include "base/go_text.h"

namespace kv::startup {
namespace {

// Go's strconv.ParseBool.
bool ParseBool(const std::string& text, bool& out) {
  for (const char* t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (text == t) return out = true, true;
  }
  for (const char* f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (text == f) return out = false, true;
  }
  return false;
}

}  // namespace

std::string UsageText(const std::string& program) {
  return fmt::format(
      "Usage of {}:\n"
      "  -after-update\n"
      "    \tstarted by the updater: wait for the old copy to exit\n"
      "  -config string\n"
      "    \tfolder for settings (default: your user config folder)\n"
      "  -no-browser\n"
      "    \tdon't open the browser on start\n"
      "  -version\n"
      "    \tprint the version and exit\n",
      program);
}

ParseOutcome ParseOptions(const std::vector<std::string>& args) {
  ParseOutcome out;
  // Returns a copy of out, so options set by earlier arguments stay in a kBad result.
  auto bad = [&](std::string complaint) {
    out.kind = ParseOutcome::Kind::kBad;
    out.complaint = std::move(complaint);
    return out;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" or an empty string also counts as a non-option here, and every argument after it
    // stays unread.
    if (arg.size() < 2 || arg[0] != '-') break;  // the first non-option ends parsing
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (dashes == 2 && arg.size() == 2) break;  // "--"
    std::string name = arg.substr(dashes);
    // "---config" leaves the name "-config" and "-=x" leaves "=x", so both are reported as bad
    // syntax.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return bad(fmt::format("bad flag syntax: {}", arg));
    }
    std::string value;
    bool has_value = false;
    // Splits at the first '=' only, so "--config=/a=b" gives the name "config" and the value
    // "/a=b".
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      has_value = true;
    }
    if (name == "h" || name == "help") {
      out.kind = ParseOutcome::Kind::kHelp;
      return out;
    }
    if (name == "no-browser" || name == "after-update" || name == "version") {
      bool flag = true;
      // A bare flag means true, and a value is taken only after '='. "-no-browser false" sets true
      // and then stops at "false".
      if (has_value && !ParseBool(value, flag)) {
        return bad(fmt::format("invalid boolean value {} for -{}: parse error", quote(value), name));
      }
      (name == "no-browser"     ? out.options.no_browser
       : name == "after-update" ? out.options.after_update
                                : out.options.print_version) = flag;
    } else if (name == "config") {
      if (!has_value) {
        // Without '=', the next argument is taken verbatim even when it starts with '-'. A
        // repeated -config keeps the last value.
        if (i + 1 >= args.size()) return bad("flag needs an argument: -config");
        value = args[++i];
      }
      out.options.config = value;
    } else {
      return bad("flag provided but not defined: -" + name);
    }
  }
  return out;
}

}  // namespace kv::startup
