// Where the dashboard window keeps its cookies, cache and local storage: the
// folder "window" inside the settings folder, made owner-only on first use.
// When it cannot be written the window keeps nothing between runs.
// Safe from any thread.
#pragma once

#include <string>

namespace kv::desktop {

struct WindowData {
  // The folder to keep data in; empty when the window keeps nothing.
  std::string folder;
  // Why nothing is kept, as a sentence for the activity log.
  std::string why_nothing_kept;
};

WindowData ChooseWindowData(const std::string& settings_dir);

}  // namespace kv::desktop
