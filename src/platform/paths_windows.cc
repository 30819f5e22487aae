#include <windows.h>
#include <shlobj.h>

#include <fmt/format.h>

#include "base/wide_text.h"
#include "platform/paths.h"

namespace kv::platform {
namespace {

// The environment variable `name` when it holds an absolute path.
std::string AbsoluteFromEnvironment(const wchar_t* name) {
  const DWORD need = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (need == 0) return {};
  std::wstring value(need, L'\0');
  value.resize(::GetEnvironmentVariableW(name, value.data(), need));
  const bool absolute = (value.size() >= 3 && value[1] == L':' && (value[2] == L'\\' || value[2] == L'/')) ||
                        value.starts_with(L"\\\\");
  return absolute ? Narrow(value) : std::string();
}

// The environment variable first (as the user or a test set it), then the
// shell's known folder.
Result<std::string> UserFolder(const wchar_t* variable, REFKNOWNFOLDERID id, std::string_view what) {
  if (std::string value = AbsoluteFromEnvironment(variable); !value.empty()) return value;
  PWSTR path = nullptr;
  const HRESULT hr = ::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
  std::string out = SUCCEEDED(hr) && path != nullptr ? ProgramPath(path) : std::string();
  ::CoTaskMemFree(path);
  if (out.empty()) return Error(fmt::format("can't find your {} folder (error {:#x})", what, static_cast<unsigned>(hr)));
  return out;
}

}  // namespace

// Roaming application data, as Windows programs keep their settings there:
// it follows the user to other machines of a domain.
Result<std::string> UserConfigDir() { return UserFolder(L"APPDATA", FOLDERID_RoamingAppData, "application data"); }

Result<std::string> UserDataDir() { return UserFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData, "local application data"); }

Result<std::string> HomeDir() { return UserFolder(L"USERPROFILE", FOLDERID_Profile, "user profile"); }

std::string SelfPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return ProgramPath(path);
    }
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace kv::platform
