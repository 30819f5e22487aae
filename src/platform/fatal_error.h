// The last word of a program that could not start: on Windows a message box
// (the program has no console there), titled "Wayloom Companion" with the
// error icon. Windows builds only; call it from the main thread.
#pragma once

#include <string>

namespace kv::platform {

// Shows `text` and waits until the user closes the box.
void ShowFatalError(const std::string& text);

}  // namespace kv::platform
