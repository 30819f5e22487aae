/*
 * Drives the tray icon by sending its window the messages that the notification area and the menu
 * would send, and counts the open and quit callbacks. It also checks that the icon comes back when
 * the taskbar is made again, and that Stop removes the window, never blocks long on a busy icon
 * thread and acts only once.
 */
#include "desktop/tray_icon.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace kv::desktop {
namespace {

using namespace std::chrono_literals;

// Shared by pointer into the callbacks, so the counters live as long as the icon's thread may
// still call them.
struct Calls {
  std::atomic<int> open{0};
  std::atomic<int> quit{0};
};

std::unique_ptr<TrayIcon> StartCounting(const std::shared_ptr<Calls>& calls) {
  return TrayIcon::Start([calls] { ++calls->open; }, [calls] { ++calls->quit; });
}

// Polls every 20 ms up to 500 times, about ten seconds, then looks at the condition once more.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(20ms);
  return done();
}

HWND WindowOf(const TrayIcon& tray) { return static_cast<HWND>(tray.window()); }

// Whether the notification area holds the icon: only an icon it holds can be changed.
bool IconShown(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = TrayIcon::kIconId;
  data.uFlags = NIF_TIP;
  wcscpy(data.szTip, L"Wayloom Companion");
  return ::Shell_NotifyIconW(NIM_MODIFY, &data);
}

TEST(TrayIconTest, ClicksAndMenuItemsReachTheirActions) {
  auto calls = std::make_shared<Calls>();
  auto tray = StartCounting(calls);
  ASSERT_NE(tray, nullptr);
  const HWND window = WindowOf(*tray);
  const struct {
    std::string name;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    int open, quit;
  } cases[] = {
      {"left click", kTrayCallbackMessage, 0, MAKELPARAM(NIN_SELECT, TrayIcon::kIconId), 1, 0},
      {"Enter on the icon", kTrayCallbackMessage, 0, MAKELPARAM(NIN_KEYSELECT, TrayIcon::kIconId), 2, 0},
      {"mouse passing over", kTrayCallbackMessage, 0, MAKELPARAM(WM_MOUSEMOVE, TrayIcon::kIconId), 2, 0},
      {"Open Wayloom Companion", WM_COMMAND, kTrayOpenCommand, 0, 3, 0},
      {"Quit", WM_COMMAND, kTrayQuitCommand, 0, 3, 1},
      {"closed by another program", WM_CLOSE, 0, 0, 3, 2},
  };
  // SendMessageW returns only after the icon's thread has handled the message, so the counts are
  // final here; expected counts are running totals, and mouse movement changes neither.
  for (const auto& c : cases) {
    ::SendMessageW(window, c.message, c.wparam, c.lparam);
    EXPECT_EQ(calls->open, c.open) << c.name;
    EXPECT_EQ(calls->quit, c.quit) << c.name;
  }
  EXPECT_TRUE(::IsWindow(window)) << "the icon stays until stopped";
  tray->Stop();
  // Taking the icon away may outlast Stop's wait (Wine takes two seconds).
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(window); }));
}

TEST(TrayIconTest, ComesBackWhenTheTaskbarIsMadeAgain) {
  auto tray = StartCounting(std::make_shared<Calls>());
  ASSERT_NE(tray, nullptr);
  const HWND window = WindowOf(*tray);
  if (!IconShown(window)) GTEST_SKIP() << "no notification area here";
  // A restarted Explorer has lost every icon.
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = TrayIcon::kIconId;
  ASSERT_TRUE(::Shell_NotifyIconW(NIM_DELETE, &data));
  ASSERT_FALSE(IconShown(window));
  ::SendMessageW(window, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  // TaskbarCreated makes the window add its icon again, and since it was sent, that is done before
  // this check.
  EXPECT_TRUE(IconShown(window));
  tray->Stop();
  EXPECT_TRUE(WaitFor([&] { return !::IsWindow(window); }));
  // The stop message deleted the icon before destroying the window.
  EXPECT_FALSE(IconShown(window));
}

TEST(TrayIconTest, StopWaitsAtMostASecondAndActsOnce) {
  // A click whose action takes long keeps the icon's thread busy.
  auto entered = std::make_shared<std::atomic<bool>>(false);
  // The click sleeps four seconds and holds `entered` by shared pointer, because it runs on after
  // Stop has detached the icon's thread.
  auto tray = TrayIcon::Start(
      [entered] {
        *entered = true;
        std::this_thread::sleep_for(4s);
      },
      [] {});
  ASSERT_NE(tray, nullptr);
  ::PostMessageW(WindowOf(*tray), kTrayCallbackMessage, 0, MAKELPARAM(NIN_SELECT, TrayIcon::kIconId));
  while (!*entered) std::this_thread::sleep_for(10ms);
  const auto start = std::chrono::steady_clock::now();
  // The stop message queues behind the busy click, so Stop's one-second wait runs out and the
  // thread is detached.
  tray->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s) << "Stop waited for the busy thread";
  const auto again = std::chrono::steady_clock::now();
  tray->Stop();
  // Destroying the icon calls Stop again, which returns at once because stopping is already set.
  tray.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - again, 500ms) << "a second Stop waited again";
}

}  // namespace
}  // namespace kv::desktop
