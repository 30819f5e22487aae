/*
 * Checks ParseOptions against a table of command lines and checks that UsageText mentions every
 * option. Each case gives the arguments, the expected kind and complaint and, for kRun, the
 * expected config, no_browser and after_update. print_version is expected to be set only when the
 * first argument is exactly "-version". Failures are labelled with the first argument, which
 * several cases share (three start with "-config"), so the message alone may not pin down the
 * case.
 */
#include "main/options.h"

#include <gtest/gtest.h>

namespace kv::startup {
namespace {

TEST(OptionsTest, ReadsTheCommandLineLikeGoFlags) {
  using Kind = ParseOutcome::Kind;
  const struct {
    std::vector<std::string> args;
    Kind kind;
    std::string config;
    bool no_browser, after_update;
    std::string complaint;
  } cases[] = {
      {{}, Kind::kRun, "", false, false, ""},
      {{"-config", "/tmp/x", "-no-browser"}, Kind::kRun, "/tmp/x", true, false, ""},
      {{"--config=/a=b", "--after-update"}, Kind::kRun, "/a=b", false, true, ""},
      {{"-no-browser=false", "-after-update=1"}, Kind::kRun, "", false, true, ""},
      {{"-no-browser", "false"}, Kind::kRun, "", true, false, ""},  // "false" ends the options
      {{"--", "-bogus"}, Kind::kRun, "", false, false, ""},
      {{"-version"}, Kind::kRun, "", false, false, ""},
      {{"-config", "-no-browser"}, Kind::kRun, "-no-browser", false, false, ""},
      {{"-h"}, Kind::kHelp, "", false, false, ""},
      {{"--help", "-bogus"}, Kind::kHelp, "", false, false, ""},
      {{"-bogus"}, Kind::kBad, "", false, false, "flag provided but not defined: -bogus"},
      {{"-config"}, Kind::kBad, "", false, false, "flag needs an argument: -config"},
      {{"-no-browser=yes"}, Kind::kBad, "", false, false, "invalid boolean value \"yes\" for -no-browser: parse error"},
      {{"---config"}, Kind::kBad, "", false, false, "bad flag syntax: ---config"},
  };
  for (const auto& c : cases) {
    const auto out = ParseOptions(c.args);
    // An empty argument list is labelled "(none)".
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(out.kind, c.kind) << name;
    EXPECT_EQ(out.complaint, c.complaint) << name;
    // Options in help or bad outcomes carry no meaning, so only kind and complaint are compared
    // for them.
    if (c.kind != Kind::kRun) continue;
    EXPECT_EQ(out.options.config, c.config) << name;
    EXPECT_EQ(out.options.no_browser, c.no_browser) << name;
    EXPECT_EQ(out.options.after_update, c.after_update) << name;
    // The label doubles as the expectation: only the {"-version"} case begins with that argument.
    EXPECT_EQ(out.options.print_version, name == "-version") << name;
  }
}

TEST(OptionsTest, UsageNamesEveryOption) {
  const std::string usage = UsageText("korvel-companion");
  for (const char* text : {"Usage of korvel-companion:", "-config string",
                           "folder for settings (default: your user config folder)",
                           "don't open the browser on start",
                           "started by the updater: wait for the old copy to exit",
                           "-version", "print the version and exit"}) {
    // A substring search, so neither the order nor the layout of the usage text is checked.
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace kv::startup
