// The window shell lives in a module of its own (korvel-companion-window.so)
// that the program loads only when the session has a display, so a program
// without a window never maps GTK and WebKit. The module offers two
// functions, found by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/shell.h"

namespace kv::desktop {

// A new window shell made from *setup (which it moves from), owned by the
// caller.
using NewWindowShellFn = Shell* (*)(ShellSetup* setup);
inline constexpr char kNewWindowShellSymbol[] = "kv_new_window_shell";
// Shows `text` in an error dialog and returns once the user closes it;
// returns at once when no display can be opened.
using ShowFatalErrorFn = void (*)(const char* text);
inline constexpr char kShowFatalErrorSymbol[] = "kv_show_fatal_error";

// The module's file name, and where it is looked for: beside the program
// (a build folder), then in the program's library folder (an installation).
inline constexpr char kWindowModuleName[] = "korvel-companion-window.so";
inline constexpr char kInstalledModuleFolder[] = "../lib/korvel-companion";

// The module carries its version as this text followed by the version and a
// NUL, so that it can be read from the file before the module is loaded.
inline constexpr std::string_view kModuleVersionTag = "korvel-companion-window version ";

// The version the module file at `path` carries; empty when it carries none
// or cannot be read.
std::string ModuleVersion(const std::string& path);

// Why the module at `path` must not be loaded by a program of version
// `program_version` (a module of another version, left behind when the
// program alone was replaced, may not fit it); empty when it may.
std::string ModuleRefusal(const std::string& path, const std::string& program_version);

struct WindowModule {
  NewWindowShellFn new_window_shell;
  ShowFatalErrorFn show_fatal_error;
};

// Loads the module once (it stays loaded: GTK cannot be unloaded). Nothing
// when this copy has no module, or when it cannot be loaded or is of
// another version than the program (`why` then says why).
std::optional<WindowModule> LoadWindowModule(std::string& why);

}  // namespace kv::desktop
