/*
 * Converts between the program's UTF-8 and Windows' UTF-16, and turns paths into Windows' long
 * form and back, with Win32 calls doing the work. Each conversion asks Windows for the output
 * length first, then fills a buffer of that size. SystemPath builds on Widen, and its failures
 * read as "op path: reason", with the reason from WindowsErrorText.
 */
#include "base/wide_text.h"

#include <windows.h>

#include <fmt/format.h>

namespace kv {

Result<std::wstring> Widen(std::string_view utf8) {
  // Checked first: a zero-length input makes the size query return 0, which would read as invalid
  // UTF-8.
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  // MB_ERR_INVALID_CHARS makes any broken or cut-short sequence fail the size query with 0 instead
  // of being replaced.
  const int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return Error("text is not valid UTF-8");
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = static_cast<int>(utf16.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

Result<std::wstring> SystemPath(std::string_view utf8_path) {
  if (utf8_path.empty()) return Error("empty path");
  auto wide = Widen(utf8_path);
  if (!wide) return Error(fmt::format("path {}: {}", utf8_path, wide.error().Text()));
  for (auto& c : *wide) {
    if (c == L'/') c = L'\\';
  }
  // Already-long paths go through untouched: Windows skips normalization under this prefix, so
  // they are not resolved either.
  if (wide->starts_with(L"\\\\?\\")) return wide;
  // GetFullPathNameW resolves ".", ".." and relative paths; without the
  // long-form prefix it is limited to 32767 characters, not 260.
  const DWORD need = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (need == 0) return WindowsPathError("path", utf8_path, ::GetLastError());
  // The size query counts the terminating null; the second call returns the length without it,
  // which resize trims.
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(wide->c_str(), need, full.data(), nullptr);
  full.resize(got);
  // A UNC path such as //server/share/wow loses its two leading backslashes and gets the UNC long
  // prefix: \\?\UNC\server\share\wow.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string ProgramPath(std::wstring_view system_path) {
  // 8 and 4 are the lengths of the two prefixes; the UNC case puts back the two leading
  // backslashes that SystemPath removed.
  if (system_path.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + Narrow(system_path.substr(8));
  if (system_path.starts_with(L"\\\\?\\")) return Narrow(system_path.substr(4));
  return Narrow(system_path);
}

std::string WindowsErrorText(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no such file or directory";
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "file exists";
    case ERROR_DIRECTORY: return "not a directory";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "no space left on device";
    case ERROR_WRITE_PROTECT: return "read-only file system";
    case ERROR_SHARING_VIOLATION: return "the file is in use by another program";
    default: break;
  }
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n > 0 ? Narrow(std::wstring_view(text, n)) : fmt::format("Windows error {}", code);
  if (text != nullptr) ::LocalFree(text);
  // System sentences end in a full stop and a line break; these are trimmed so the text fits after
  // "op path: ".
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
    out.pop_back();
  }
  return out;
}

Error WindowsPathError(std::string_view op, std::string_view path, unsigned long code) {
  return Error(fmt::format("{} {}: {}", op, path, WindowsErrorText(code)));
}

}  // namespace kv
