// The program's entry: reads the command line, opens the settings, binds
// the local port (or hands over to a copy already running), builds the
// application core, serves, runs the shell until the user quits or a signal
// arrives, and shuts down in order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/install_kind.h"
#include "update/build_settings.h"

namespace kv::startup {

// What the running build says of itself. The update tests' program reports
// versions of their choosing and looks for releases on a fake host.
struct Build {
  std::string version;
  std::optional<update::BuildSettings> releases;  // else the built-in ones
  bool loopback_releases = false;  // plain http to 127.0.0.1 allowed
  std::optional<platform::InstallKind> install_kind;  // else found from the program's path
};
// The version and release settings this build carries.
Build OwnBuild();

// Runs the program; returns the process exit code.
int Main(const std::vector<std::string>& argv, const Build& build = OwnBuild());

}  // namespace kv::startup
