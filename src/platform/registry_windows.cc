/*
 * Reads one registry string value. It opens the key for querying only, asks RegGetValueW for the
 * value's size, then reads into a buffer of that size plus one spare wide character. It tries at
 * most three times while the value keeps growing in between, and returns the result converted to
 * UTF-8.
 */
#include <windows.h>

#include "base/wide_text.h"
#include "platform/registry.h"

namespace kv::platform {

std::optional<std::string> ReadRegistryString(RegistryHive hive, std::string_view subkey, std::string_view name) {
  auto wide_key = Widen(subkey);
  auto wide_name = Widen(name);
  // A key or value name that cannot be converted to UTF-16 gives nothing, just like a missing key.
  if (!wide_key || !wide_name) return std::nullopt;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(hive == RegistryHive::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                      wide_key->c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The value may change between asking its size and reading it: ask again then.
  // REG_SZ, and REG_EXPAND_SZ with its %VARIABLES% expanded.
  constexpr DWORD kStrings = RRF_RT_REG_SZ;
  std::wstring value;
  LSTATUS status = ERROR_MORE_DATA;
  // After three rounds that all got ERROR_MORE_DATA, the status stays that way and the function
  // returns nothing.
  for (int attempt = 0; attempt < 3 && status == ERROR_MORE_DATA; ++attempt) {
    DWORD bytes = 0;
    status = ::RegGetValueW(key, nullptr, wide_name->c_str(), kStrings, nullptr, nullptr, &bytes);
    if (status != ERROR_SUCCESS) break;
    // For example, a 10-character value reports 22 bytes including its terminator, so the buffer
    // gets 22/2+1 = 12 characters.
    value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    status = ::RegGetValueW(key, nullptr, wide_name->c_str(), kStrings, nullptr, value.data(), &bytes);
    // The buffer has spare room and the count includes the terminator, so the value is cut at its
    // first NUL.
    if (status == ERROR_SUCCESS) value.resize(wcsnlen(value.c_str(), value.size()));
  }
  ::RegCloseKey(key);
  // An empty string is reported the same way as a missing value.
  if (status != ERROR_SUCCESS || value.empty()) return std::nullopt;
  return Narrow(value);
}

}  // namespace kv::platform
