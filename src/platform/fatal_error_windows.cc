#include <windows.h>

#include "base/wide_text.h"
#include "platform/fatal_error.h"

namespace kv::platform {

void ShowFatalError(const std::string& text) {
  auto wide = Widen(text);
  ::MessageBoxW(nullptr, wide ? wide->c_str() : L"Wayloom Companion could not start.", L"Wayloom Companion",
                MB_OK | MB_ICONERROR);
}

}  // namespace kv::platform
