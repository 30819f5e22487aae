#include <windows.h>
#include <shellapi.h>
#include <windowsx.h>

#include <atomic>
#include <condition_variable>
#include <cwchar>
#include <future>
#include <mutex>
#include <thread>

#include "desktop/tray_icon.h"

namespace kv::desktop {
namespace {

constexpr wchar_t kWindowClass[] = L"WayloomCompanionTray";
constexpr wchar_t kTooltip[] = L"Wayloom Companion";
// The program file's icon (program_icon.rc).
constexpr WORD kProgramIcon = 1;
// Asks the icon's thread to take the icon away and end.
constexpr UINT kStopMessage = WM_APP + 2;

}  // namespace

struct TrayIcon::State {
  std::function<void()> open;
  std::function<void()> quit;
  // Sent to every top-level window when Explorer (re)starts its taskbar.
  UINT taskbar_created = ::RegisterWindowMessageW(L"TaskbarCreated");
  HICON icon = nullptr;
  std::atomic<HWND> window{nullptr};
  std::thread thread;
  std::atomic<bool> stopping{false};
  bool added = false;  // the notification area holds the icon; on the icon's thread

  std::mutex mu;
  std::condition_variable ended_cv;
  bool ended = false;  // guarded by mu

  NOTIFYICONDATAW IconData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = kIconId;
    return data;
  }

  void AddIcon() {
    NOTIFYICONDATAW data = IconData();
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = icon;
    std::wcsncpy(data.szTip, kTooltip, std::size(data.szTip) - 1);
    // Fails while no taskbar is there (TaskbarCreated tries again), and
    // when the taskbar kept the icon (TaskbarCreated also comes with a
    // change of screen scale): that icon is brought up to date.
    added = ::Shell_NotifyIconW(NIM_ADD, &data) || ::Shell_NotifyIconW(NIM_MODIFY, &data);
    if (!added) return;
    data.uVersion = NOTIFYICON_VERSION_4;
    ::Shell_NotifyIconW(NIM_SETVERSION, &data);
  }

  void RemoveIcon() {
    if (!added) return;
    NOTIFYICONDATAW data = IconData();
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    added = false;
  }

  void ShowMenu(int x, int y) {
    HMENU menu = ::CreatePopupMenu();
    if (!menu) return;
    ::AppendMenuW(menu, MF_STRING, kTrayOpenCommand, L"Open Wayloom Companion");
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, kTrayQuitCommand, L"Quit");
    ::SetMenuDefaultItem(menu, kTrayOpenCommand, FALSE);
    // The menu closes when the player clicks elsewhere only while its window
    // is in front; the empty message after it lets a second click work.
    ::SetForegroundWindow(window);
    const UINT align = ::GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    ::TrackPopupMenuEx(menu, align | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, x, y, window, nullptr);
    ::PostMessageW(window, WM_NULL, 0, 0);
    ::DestroyMenu(menu);
  }

  LRESULT Handle(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == taskbar_created) {
      AddIcon();
      return 0;
    }
    switch (message) {
      case kTrayCallbackMessage:
        // NOTIFYICON_VERSION_4: the event in the low word, the anchor point in wparam.
        switch (LOWORD(lparam)) {
          case NIN_SELECT:
          case NIN_KEYSELECT:
            open();
            break;
          case WM_CONTEXTMENU:
            ShowMenu(GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam));
            break;
        }
        return 0;
      case WM_COMMAND:
        if (LOWORD(wparam) == kTrayOpenCommand) open();
        if (LOWORD(wparam) == kTrayQuitCommand) quit();
        return 0;
      // Asked to close by another program (taskkill) or the session ending:
      // the program quits as from its menu.
      case WM_CLOSE:
        quit();
        return 0;
      case WM_ENDSESSION:
        if (wparam) quit();
        return 0;
      case kStopMessage:
        ::EndMenu();
        RemoveIcon();
        ::DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return state ? state->Handle(hwnd, message, wparam, lparam) : ::DefWindowProcW(hwnd, message, wparam, lparam);
  }

  // The icon's thread: its window, the icon and the message loop.
  void Run(std::promise<HWND>& ready) {
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = module;
    window_class.lpszClassName = kWindowClass;
    ::RegisterClassExW(&window_class);  // fails harmlessly when registered before
    // A hidden top-level window, not a message-only one: only top-level
    // windows hear TaskbarCreated.
    const HWND hwnd = ::CreateWindowExW(0, kWindowClass, kTooltip, WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                        module, this);
    window = hwnd;
    if (!hwnd) ready.set_value(nullptr);
    if (hwnd) {
      // Explorer runs unelevated; its message must reach an elevated copy too.
      ::ChangeWindowMessageFilterEx(hwnd, taskbar_created, MSGFLT_ALLOW, nullptr);
      icon = static_cast<HICON>(::LoadImageW(module, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON,
                                             ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
      const bool own_icon = icon != nullptr;
      if (!icon) icon = ::LoadIconW(nullptr, IDI_APPLICATION);
      AddIcon();
      ready.set_value(hwnd);
      MSG message;
      while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      if (own_icon) ::DestroyIcon(icon);
    }
    std::scoped_lock lock(mu);
    ended = true;
    ended_cv.notify_all();
  }
};

TrayIcon::TrayIcon(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<TrayIcon> TrayIcon::Start(std::function<void()> open, std::function<void()> quit) {
  auto state = std::make_shared<State>();
  state->open = std::move(open);
  state->quit = std::move(quit);
  std::promise<HWND> ready;
  std::future<HWND> window = ready.get_future();
  // The thread keeps the state alive past a Stop that stopped waiting for it.
  state->thread = std::thread([state, &ready] { state->Run(ready); });
  if (!window.get()) {
    state->thread.join();
    return nullptr;
  }
  return std::unique_ptr<TrayIcon>(new TrayIcon(std::move(state)));
}

TrayIcon::~TrayIcon() { Stop(); }

void TrayIcon::Stop(std::chrono::milliseconds wait) {
  if (state_->stopping.exchange(true)) return;
  ::PostMessageW(state_->window, kStopMessage, 0, 0);
  bool ended;
  {
    std::unique_lock lock(state_->mu);
    ended = state_->ended_cv.wait_for(lock, wait, [this] { return state_->ended; });
  }
  if (ended) state_->thread.join();
  else state_->thread.detach();
}

void* TrayIcon::window() const { return state_->window.load(); }

}  // namespace kv::desktop
