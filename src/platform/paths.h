// Where the program keeps its files on this machine, and where its own
// executable lives. Reads the environment; safe from any thread.
#pragma once

#include <string>

#include "base/result.h"

namespace kv::platform {

// The user configuration folder: $XDG_CONFIG_HOME, else ~/.config.
Result<std::string> UserConfigDir();
// The user data folder: $XDG_DATA_HOME, else ~/.local/share.
Result<std::string> UserDataDir();
// The user's home folder: $HOME.
Result<std::string> HomeDir();
// The running program's file with links followed; the unfollowed path when
// that fails; empty when it cannot be found.
std::string SelfPath();

}  // namespace kv::platform
