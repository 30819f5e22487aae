#include <windows.h>

#include <string_view>
#include <vector>

#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "desktop/edge_window.h"

namespace kv::desktop {
namespace {

using namespace std::chrono_literals;

// How long a started Edge may take to show its window before a show
// request starts it again.
constexpr auto kOpening = 15s;

// The dashboard's page title, which its app window shows.
constexpr std::wstring_view kDashboardTitle = L"Wayloom Companion";

// The visible top-level windows of `process_id` that no other window owns:
// Edge's app and browser windows, not its hidden helpers or pop-ups; front
// to back.
std::vector<HWND> WindowsOf(DWORD process_id) {
  struct Search {
    DWORD process_id;
    std::vector<HWND> found;
  } search{process_id, {}};
  ::EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        DWORD owner_process = 0;
        ::GetWindowThreadProcessId(window, &owner_process);
        if (owner_process == s->process_id && ::IsWindowVisible(window) && !::GetWindow(window, GW_OWNER)) {
          s->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The dashboard among `windows`: the frontmost showing its title, else the
// frontmost (a link of the dashboard may have opened a browser window of the
// same Edge).
HWND DashboardAmong(const std::vector<HWND>& windows) {
  for (const HWND window : windows) {
    wchar_t title[64];
    const int n = ::GetWindowTextW(window, title, std::size(title));
    if (std::wstring_view(title, n).starts_with(kDashboardTitle)) return window;
  }
  return windows.front();
}

}  // namespace

struct EdgeWindow::Process {
  WindowsHandle handle;
  DWORD id = 0;
  std::chrono::steady_clock::time_point started;

  bool Running() const { return ::WaitForSingleObject(handle.get(), 0) == WAIT_TIMEOUT; }
};

EdgeWindow::EdgeWindow(std::wstring command_line) : command_line_(std::move(command_line)) {}

EdgeWindow::~EdgeWindow() = default;

Status EdgeWindow::Show() {
  std::scoped_lock lock(mu_);
  if (process_ && process_->Running()) {
    const std::vector<HWND> windows = WindowsOf(process_->id);
    if (!windows.empty()) {
      const HWND window = DashboardAmong(windows);
      // Asynchronous, so a busy Edge never holds up the caller (the tray).
      ::ShowWindowAsync(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
      ::SetForegroundWindow(window);
      return {};
    }
    if (std::chrono::steady_clock::now() - process_->started < kOpening) return {};
  }
  // No window: Edge was closed, or still runs without one (then the new
  // start hands the window to it and ends).
  return Start();
}

Status EdgeWindow::Start() {
  std::wstring line = command_line_;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return Error("can't start Microsoft Edge: " + WindowsErrorText(::GetLastError()));
  }
  ::CloseHandle(info.hThread);
  auto started = std::make_unique<Process>();
  started->handle = WindowsHandle(info.hProcess);
  started->id = info.dwProcessId;
  started->started = std::chrono::steady_clock::now();
  // An Edge that still runs without a window keeps it: the new start gives
  // it the window and ends.
  if (!process_ || !process_->Running()) process_ = std::move(started);
  return {};
}

void EdgeWindow::Close() {
  std::scoped_lock lock(mu_);
  if (!process_ || !process_->Running()) return;
  for (const HWND window : WindowsOf(process_->id)) ::PostMessageW(window, WM_CLOSE, 0, 0);
}

bool EdgeWindow::Running() {
  std::scoped_lock lock(mu_);
  return process_ && process_->Running();
}

}  // namespace kv::desktop
