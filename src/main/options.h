// The command line, read the way Go's flag package reads it: "-name" or
// "--name", "-name=value", a string option's value as the next argument,
// boolean options only as "-name" or "-name=true|false", parsing stops at
// the first argument that is not an option or after "--".
#pragma once

#include <string>
#include <vector>

namespace kv::startup {

struct Options {
  std::string config;
  bool no_browser = false;
  bool after_update = false;
  // Print the version and exit (the updater asks a new version this way).
  bool print_version = false;
};

struct ParseOutcome {
  enum class Kind { kRun, kHelp, kBad } kind = Kind::kRun;
  Options options;
  // For kBad: the complaint, printed before the usage text.
  std::string complaint;
};

ParseOutcome ParseOptions(const std::vector<std::string>& args);

// The usage text printed for -h and for a bad command line.
std::string UsageText(const std::string& program);

}  // namespace kv::startup
