// Starting other programs: the desktop's address opener, and a new copy of
// this program after an update. Safe from any thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "base/result.h"

namespace kv::platform {

// Starts `argv[0]` (looked up in PATH) with the arguments, sharing this
// process's standard input, output and error, and returns once it has
// started; the new process is not a child that must be waited for. An error
// when it cannot be started.
Status StartDetached(const std::vector<std::string>& argv);

// What became of handing an address to the desktop's opener.
struct OpenOutcome {
  // An error when the opener could not be started or reported failure.
  Status status;
  // What it printed (at most 4 KiB), never shown in the terminal.
  std::string output;
  // The opener had not finished within the wait (some run the browser in
  // the foreground); it goes on by itself and counts as a success.
  bool still_running = false;
};

// Runs `argv` with its output captured and waits at most `wait` for its exit
// status. The program never becomes a lingering child of this process.
OpenOutcome RunOpener(const std::vector<std::string>& argv, std::chrono::milliseconds wait);

// Prepares the process for serving many connections and writing to pipes:
// the open-file limit is raised to its hard maximum, a write to a closed
// pipe fails with an error instead of ending the process, and the allocator
// keeps few arenas.
void PrepareProcess();

// Lets the copy of this program that is already running bring its window to
// the front when this copy, just started by the player, hands over to it
// (Windows gives the foreground only to the program the player started and
// to those it allows). Nothing to do elsewhere.
void LetRunningCopyTakeFocus();

// Lets what the program prints for its command line (-version, -help, a
// bad option) reach the console it was typed into: a Windows window
// program has no standard output of its own unless it was redirected.
// Nothing to do elsewhere.
void PrintToParentConsole();

// Removes `name` from this process's environment (and so from what the
// programs it starts inherit).
void UnsetEnvironmentVariable(const char* name);

// Opens an address in the user's default browser (xdg-open, looked up in
// PATH), waiting at most a few seconds for it to hand the address on.
OpenOutcome OpenBrowser(const std::string& url);

}  // namespace kv::platform
