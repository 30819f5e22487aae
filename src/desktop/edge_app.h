// Microsoft Edge as the dashboard's window: where Edge is installed and the
// command line that opens the dashboard in one of its app windows (no
// browser frame, its own data folder). Windows builds only; pure lookups,
// safe from any thread.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace kv::desktop {

// msedge.exe, as Windows spells the path: named by the registry's App Paths
// key (the user's, then the machine's in both views), else found in
// Program Files (x86) or Program Files. Nothing when Edge is not installed
// or the file a key names is gone.
std::optional<std::string> FindEdge();

// What the app window is opened with.
struct EdgeAppLaunch {
  std::string edge;         // msedge.exe
  std::string start_url;    // the dashboard's address with its token
  std::string data_folder;  // Edge's data for this window (cookies, cache)
  int width = 1280, height = 880;
  int x = -1, y = -1;  // the window's top left corner; -1 lets Edge place it
};

// Centres the window on the primary screen's work area (the screen less the
// taskbar), shrunk to fit a smaller screen.
void CentreOnScreen(EdgeAppLaunch& launch);

// The command line for CreateProcessW: the app window at its size with its
// own data folder, and none of Edge's first-run or default-browser
// questions. An error when a text is not UTF-8.
Result<std::wstring> EdgeAppCommandLine(const EdgeAppLaunch& launch);

}  // namespace kv::desktop
