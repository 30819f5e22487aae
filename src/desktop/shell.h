// Shell: how the running program shows its dashboard on the desktop, and
// what start-up needs of it. Implementations: the program's own window with
// a tray icon, or the user's default browser. run() belongs to one thread;
// show() and exitUI() are safe from any thread.
#pragma once

#include <functional>
#include <string>

#include "base/context.h"

namespace kv::desktop {

// Receives a sentence for the activity log.
using LogLine = std::function<void(const std::string& line)>;

// What every shell is made from.
struct ShellSetup {
  std::string dir;             // the settings folder
  std::string start_url;       // the dashboard's address with its token
  std::function<void()> quit;  // ends the run context
  LogLine log;
};

class Shell {
 public:
  virtual ~Shell() = default;
  // Shows the dashboard (unless `show_at_start` is off) and runs until `ctx`
  // ends or the user quits.
  virtual void run(const Context& ctx, bool show_at_start) = 0;
  // Brings the dashboard to the front.
  virtual void show() = 0;
  // Takes the tray icon away and waits for that at most a second; used just
  // before the process ends without an orderly shutdown.
  virtual void exitUI() = 0;
};

}  // namespace kv::desktop
