/*
 * Finds msedge.exe and builds the command line that opens the dashboard in an Edge app window on
 * Windows. FindEdge tries the App Paths keys in the registry first, then the Program Files
 * folders, and accepts only a path that names an existing file. CentreOnScreen can adjust an
 * EdgeAppLaunch before EdgeAppCommandLine turns it into one quoted command line.
 */
#include <windows.h>

#include <algorithm>
#include <vector>

#include <fmt/format.h>
#include <fmt/xchar.h>

#include "base/wide_text.h"
#include "desktop/edge_app.h"
#include "platform/command_line.h"
#include "platform/registry.h"

namespace kv::desktop {
namespace {

constexpr char kAppPaths[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
// This is the machine key as seen through the WOW6432Node path.
constexpr char kAppPaths32[] = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msedge.exe";
constexpr char kEdgeBelowProgramFiles[] = "\\Microsoft\\Edge\\Application\\msedge.exe";
// Edge's data folder is no place for the long form: it hands the path on
// to its helper processes, which do not all take it.
constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

// A path that cannot be converted, does not exist, or names a folder counts as no file.
bool IsFile(const std::string& path) {
  const auto wide = SystemPath(path);
  if (!wide) return false;
  const DWORD attributes = ::GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// App Paths values are sometimes written in quotes.
std::string Unquoted(std::string path) {
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return path;
}

std::optional<std::string> Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH + 1];
  const DWORD n = ::GetEnvironmentVariableW(name, value, MAX_PATH + 1);
  // Zero means the variable is unset; a result above MAX_PATH is the buffer size the value would
  // need, so a value that long is treated as absent.
  if (n == 0 || n > MAX_PATH) return std::nullopt;
  return Narrow({value, n});
}

// The path in the ordinary form Windows programs take on their command line.
std::wstring OrdinaryForm(std::wstring path) {
  if (path.starts_with(kLongUncPrefix)) return L"\\\\" + path.substr(kLongUncPrefix.size());
  if (path.starts_with(kLongPrefix)) return path.substr(kLongPrefix.size());
  return path;
}

}  // namespace

std::optional<std::string> FindEdge() {
  using platform::RegistryHive;
  const struct {
    RegistryHive hive;
    const char* key;
  } keys[] = {
      {RegistryHive::kCurrentUser, kAppPaths},
      {RegistryHive::kLocalMachine, kAppPaths},
      {RegistryHive::kLocalMachine, kAppPaths32},
  };
  for (const auto& k : keys) {
    // The key's default value names the program.
    const auto named = platform::ReadRegistryString(k.hive, k.key, "");
    // Surrounding quotes are removed both for the file check and in the returned path.
    if (named && IsFile(Unquoted(*named))) return Unquoted(*named);
  }
  // Program Files (x86) is tried before Program Files.
  for (const wchar_t* folder : {L"ProgramFiles(x86)", L"ProgramFiles"}) {
    const auto program_files = Environment(folder);
    if (program_files && IsFile(*program_files + kEdgeBelowProgramFiles)) {
      return *program_files + kEdgeBelowProgramFiles;
    }
  }
  return std::nullopt;
}

void CentreOnScreen(EdgeAppLaunch& launch) {
  RECT work{};
  // If the work area cannot be read or has no width, the launch is left unchanged.
  if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || work.right <= work.left) return;
  launch.width = std::min<int>(launch.width, work.right - work.left);
  launch.height = std::min<int>(launch.height, work.bottom - work.top);
  // For example, a 1920x1040 work area at 0,0 with the default 1280x880 gives x = (1920 - 1280) /
  // 2 = 320 and y = (1040 - 880) / 2 = 80.
  launch.x = work.left + (work.right - work.left - launch.width) / 2;
  launch.y = work.top + (work.bottom - work.top - launch.height) / 2;
}

Result<std::wstring> EdgeAppCommandLine(const EdgeAppLaunch& launch) {
  auto edge = Widen(launch.edge);
  if (!edge) return edge.error();
  auto url = Widen(launch.start_url);
  if (!url) return url.error();
  // The data folder goes through SystemPath and then OrdinaryForm; the tests expect forward
  // slashes to become backslashes and a //server path to become \\server.
  auto data = SystemPath(launch.data_folder);
  if (!data) return data.error();
  std::vector<std::wstring> arguments = {
      *edge,
      L"--app=" + *url,
      L"--user-data-dir=" + OrdinaryForm(*data),
      L"--no-first-run",
      L"--no-default-browser-check",
      L"--disable-sync",
      fmt::format(L"--window-size={},{}", launch.width, launch.height),
  };
  // A position is passed only when both coordinates are set; -1 in either one leaves the placement
  // to Edge.
  if (launch.x >= 0 && launch.y >= 0) arguments.push_back(fmt::format(L"--window-position={},{}", launch.x, launch.y));
  // Each argument is joined so that CommandLineToArgvW splits it back unchanged, which is what the
  // tests check.
  return platform::JoinCommandLine(arguments);
}

}  // namespace kv::desktop
