#include "desktop/edge_window.h"

#include <gtest/gtest.h>

#include "desktop/edge_app.h"
#include "desktop/edge_stand_in_test_fixture.h"

namespace kv::desktop {
namespace {

TEST(EdgeWindowTest, ShowStartsRestoresAndStartsAgainOnceClosed) {
  EdgeStandIn edge;
  ASSERT_TRUE(edge.copied());
  const auto line = EdgeAppCommandLine(
      {.edge = edge.path(), .start_url = "http://127.0.0.1:47317/?t=abc", .data_folder = edge.folder() + "/window"});
  ASSERT_TRUE(line.ok());
  EdgeWindow window(*line);

  ASSERT_TRUE(window.Show().ok());
  ASSERT_TRUE(edge.WaitFor([] { return EdgeStandIn::Windows().size() == 1; }));
  ASSERT_EQ(edge.CommandLines().size(), 1u);
  EXPECT_NE(edge.CommandLines()[0].find("--app=http://127.0.0.1:47317/?t=abc"), std::string::npos);
  // The data folder is given with a forward slash, and must arrive with a backslash and with its
  // non-ASCII letters intact in the UTF-8 note.
  EXPECT_NE(edge.CommandLines()[0].find("Edge Ünï\\window"), std::string::npos) << edge.CommandLines()[0];

  // Minimised: restored, not started again.
  const HWND shown = EdgeStandIn::Windows().front();
  ::ShowWindow(shown, SW_MINIMIZE);
  ASSERT_TRUE(::IsIconic(shown));
  // The process still runs and has a window, so Show() restores that window rather than starting
  // Edge.
  ASSERT_TRUE(window.Show().ok());
  EXPECT_TRUE(edge.WaitFor([&] { return !::IsIconic(shown) && ::IsWindowVisible(shown); }));
  EXPECT_EQ(edge.CommandLines().size(), 1u);

  // Closed by the player: started again.
  ::PostMessageW(shown, WM_CLOSE, 0, 0);
  ASSERT_TRUE(edge.WaitFor([&] { return !window.Running(); }));
  ASSERT_TRUE(window.Show().ok());
  EXPECT_TRUE(edge.WaitFor([] { return EdgeStandIn::Windows().size() == 1; }));
  EXPECT_EQ(edge.CommandLines().size(), 2u);

  // Closed by the program, as its close button does.
  window.Close();
  EXPECT_TRUE(edge.WaitFor([&] { return !window.Running(); }));
}

TEST(EdgeWindowTest, AWindowStillOpeningIsNotStartedTwice) {
  EdgeStandIn edge;
  ASSERT_TRUE(edge.copied());
  EdgeWindow window(*EdgeAppCommandLine({.edge = edge.path(), .start_url = "http://127.0.0.1:1/", .data_folder = "C:/w"}));
  ASSERT_TRUE(window.Show().ok());
  // If no window shows yet, Show() waits within kOpening of the start rather than starting Edge a
  // second time.
  ASSERT_TRUE(window.Show().ok());
  ASSERT_TRUE(edge.WaitFor([] { return EdgeStandIn::Windows().size() == 1; }));
  EXPECT_EQ(edge.CommandLines().size(), 1u);
}

TEST(EdgeWindowTest, TheDashboardIsRaisedRatherThanABrowserWindowOfTheSameEdge) {
  EdgeStandIn edge;
  ASSERT_TRUE(edge.copied());
  auto line = EdgeAppCommandLine({.edge = edge.path(), .start_url = "http://127.0.0.1:1/", .data_folder = "C:/w"});
  ASSERT_TRUE(line.ok());
  EdgeWindow window(*line + L" --browser-window");
  ASSERT_TRUE(window.Show().ok());
  ASSERT_TRUE(edge.WaitFor([] { return EdgeStandIn::Windows().size() == 2; }));
  const HWND dashboard = ::FindWindowW(L"EdgeStandIn", L"Wayloom Companion");
  ASSERT_NE(dashboard, nullptr);
  ::ShowWindow(dashboard, SW_MINIMIZE);
  // The browser window is now the front one, yet Show() must pick the window titled as the
  // dashboard.
  ASSERT_TRUE(window.Show().ok());
  EXPECT_TRUE(edge.WaitFor([&] { return !::IsIconic(dashboard); }));
}

TEST(EdgeWindowTest, AMissingEdgeIsAnError) {
  EdgeWindow window(L"\"C:\\no such folder\\msedge.exe\" --app=http://127.0.0.1:1/");
  const Status shown = window.Show();
  ASSERT_FALSE(shown.ok());
  // rfind at position 0 checks that the text begins with the prefix.
  EXPECT_EQ(shown.error().Text().rfind("can't start Microsoft Edge: ", 0), 0u) << shown.error().Text();
}

}  // namespace
}  // namespace kv::desktop
