// The program's entry: reads the command line, opens the settings, binds
// the local port (or hands over to a copy already running), builds the
// application core, serves, runs the shell until the user quits or a signal
// arrives, and shuts down in order.
#pragma once

#include <string>
#include <vector>

namespace kv::startup {

// Runs the program; returns the process exit code.
int Main(const std::vector<std::string>& argv);

}  // namespace kv::startup
