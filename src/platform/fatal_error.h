// The last word of a program that could not start: on Windows a message box
// (the program has no console there), titled "Wayloom Companion" with the
// error icon. Windows builds only; call it from the main thread.
#pragma once

#include <string>

namespace kv::platform {

// Shows `text` and waits until the user closes the box; nothing when
// standard error goes to a pipe, a file or a console, where the caller
// prints it (a script or launcher reads it there, and no box waits for a
// click nobody makes).
void ShowFatalError(const std::string& text);

}  // namespace kv::platform
