// Text at the Windows system boundary: the program keeps UTF-8 inside and
// speaks UTF-16 to Windows, with paths in the long form ("\\?\C:\...") so
// folders deeper than 260 characters work. Windows builds only; pure
// functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kv {

// UTF-8 to UTF-16; an error for bytes that are not UTF-8.
Result<std::wstring> Widen(std::string_view utf8);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view utf16);

// The path as Windows takes it: made absolute, '/' turned into '\', dot
// elements resolved, and in the long form ("\\?\C:\x", "\\?\UNC\host\x").
Result<std::wstring> SystemPath(std::string_view utf8_path);
// A path Windows handed back, as the program spells it: UTF-8, with the
// long-form prefix taken off.
std::string ProgramPath(std::wstring_view system_path);

// "op path: reason" for a Windows error code, worded like PathError for the
// codes both systems share ("no such file or directory" and so on).
Error WindowsPathError(std::string_view op, std::string_view path, unsigned long code);
// The system's sentence for a Windows error code.
std::string WindowsErrorText(unsigned long code);

}  // namespace kv
