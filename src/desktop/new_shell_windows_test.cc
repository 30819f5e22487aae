#include <gtest/gtest.h>

#include <thread>

#include "desktop/edge_stand_in_test_fixture.h"
#include "desktop/new_shell.h"
#include "desktop/tray_shell.h"

namespace kv::desktop {
namespace {

TEST(NewShellWindowsTest, TheTrayShell) {
  const auto shell = NewShell({.dir = "C:/unused", .start_url = "http://127.0.0.1:1/"});
  EXPECT_NE(dynamic_cast<TrayShell*>(shell.get()), nullptr);
}

// A show that comes before the dashboard opens makes it open even when it
// should not at start, once; ending the run closes the window.
TEST(TrayShellTest, AnEarlyShowOpensTheWindowOnceAndTheEndClosesIt) {
  EdgeStandIn edge;
  ASSERT_TRUE(edge.copied());
  const Context ctx = Context::Background().WithCancel();
  std::vector<std::string> logged;
  TrayShell shell({.dir = edge.folder(),
                   .start_url = "http://127.0.0.1:1/?t=x",
                   .quit = [ctx] { ctx.Cancel(); },
                   .log = [&](const std::string& line) { logged.push_back(line); }},
                  edge.path());
  shell.show();
  std::thread running([&] { shell.run(ctx, false); });
  EXPECT_TRUE(edge.WaitFor([] { return EdgeStandIn::Windows().size() == 1; }));
  shell.show();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(edge.CommandLines().size(), 1u);

  ctx.Cancel();
  running.join();
  EXPECT_TRUE(edge.WaitFor([] { return EdgeStandIn::Windows().empty(); }));
  shell.exitUI();  // after run() it has nothing left to do
  EXPECT_EQ(logged, std::vector<std::string>{});
}

}  // namespace
}  // namespace kv::desktop
