#include <windows.h>

#include "base/wide_text.h"
#include "platform/fatal_error.h"

namespace kv::platform {
namespace {

// Whether standard error reaches someone: a pipe or a file (a launcher or a
// script that reads it), or a console. A program started from Explorer has
// none, and NUL is a character device that is no console.
bool ErrorsAreRead() {
  const HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE) return false;
  switch (::GetFileType(errors)) {
    case FILE_TYPE_PIPE:
    case FILE_TYPE_DISK:
      return true;
    case FILE_TYPE_CHAR: {
      DWORD mode = 0;
      return ::GetConsoleMode(errors, &mode) != 0;
    }
    default:
      return false;
  }
}

}  // namespace

void ShowFatalError(const std::string& text) {
  if (ErrorsAreRead()) return;  // the caller printed it there
  auto wide = Widen(text);
  ::MessageBoxW(nullptr, wide ? wide->c_str() : L"Wayloom Companion could not start.", L"Wayloom Companion",
                MB_OK | MB_ICONERROR);
}

}  // namespace kv::platform
