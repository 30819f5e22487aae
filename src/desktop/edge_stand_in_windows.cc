// edge_stand_in.exe: stands in for msedge.exe in the desktop tests. Each
// start appends its command line (UTF-8) to "command-lines.txt" beside the
// program and shows a plain window until that is closed; with
// "--browser-window" also a window titled as one of Edge's browser windows,
// in front.
#include <windows.h>

#include <string>
#include <string_view>

#include "base/wide_text.h"

namespace {

void NoteCommandLine() {
  wchar_t self[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
  std::wstring note(self, n);
  note = note.substr(0, note.find_last_of(L'\\') + 1) + L"command-lines.txt";
  const HANDLE file = ::CreateFileW(note.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string line = kv::Narrow(::GetCommandLineW()) + "\n";
  DWORD written = 0;
  ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  ::CloseHandle(file);
}

int open_windows = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CREATE) ++open_windows;
  // The last window closed ends the program.
  if (message == WM_DESTROY && --open_windows == 0) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  NoteCommandLine();
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"EdgeStandIn";
  ::RegisterClassExW(&window_class);
  const HWND window = ::CreateWindowExW(0, L"EdgeStandIn", L"Wayloom Companion", WS_OVERLAPPEDWINDOW, 100, 100, 640,
                                        480, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ::ShowWindow(window, SW_SHOWNORMAL);
  if (std::wstring_view(::GetCommandLineW()).find(L"--browser-window") != std::wstring_view::npos) {
    const HWND browser = ::CreateWindowExW(0, L"EdgeStandIn", L"Battle.net - Microsoft\u200b Edge",
                                           WS_OVERLAPPEDWINDOW, 200, 200, 640, 480, nullptr, nullptr, instance, nullptr);
    ::ShowWindow(browser, SW_SHOWNORMAL);
  }
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
