#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/atomic_file.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

using namespace std::chrono_literals;

TEST(ProcessWindowsTest, StartsWithoutWaitingAndReportsMissingPrograms) {
  testing::TempDir dir;
  const std::string marker = dir.path() + "\\started";
  // The marker is written only after about a second of pinging, so an immediate read that fails
  // shows that StartDetached did not wait.
  ASSERT_TRUE(StartDetached({"cmd", "/c", "ping -n 2 127.0.0.1 >nul & echo x>" + marker}).ok());
  EXPECT_FALSE(ReadWholeFile(marker).ok());  // did not wait for it
  // Polls up to 200 times at 50 ms, about ten seconds.
  for (int i = 0; i < 200 && !ReadWholeFile(marker).ok(); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(ReadWholeFile(marker).ok());
  auto missing = StartDetached({"kv-no-such-program-here"});
  ASSERT_FALSE(missing.ok());
  // rfind with position 0 only matches at the start, so this checks that the text begins with that
  // prefix.
  EXPECT_EQ(missing.error().Text().rfind("exec: kv-no-such-program-here: ", 0), 0u) << missing.error().Text();
}

TEST(ProcessWindowsTest, OpenerOutcomes) {
  const struct {
    const char* name;
    std::string script;
    bool ok;
    bool still_running;
    std::string output;
  } cases[] = {
      {"hands the address on", "echo opening http://x/", true, false, "opening http://x/"},
      {"fails with complaints", "echo no browser 1>&2 & exit 3", false, false, "no browser"},
      {"keeps running", "echo started & ping -n 6 127.0.0.1 >nul", true, true, "started"},
  };
  // "fails with complaints" writes to stderr, which RunOpener sends to the same file as stdout.
  // "keeps running" pings for about five seconds, past the 1500 ms wait, so it counts as still
  // running and ok.
  for (const auto& c : cases) {
    OpenOutcome outcome = RunOpener({"cmd", "/c", c.script}, 1500ms);
    EXPECT_EQ(outcome.status.ok(), c.ok) << c.name;
    EXPECT_EQ(outcome.still_running, c.still_running) << c.name;
    EXPECT_EQ(outcome.output, c.output) << c.name;
  }
  // The error names argv[0] exactly as it was passed, here "cmd".
  EXPECT_EQ(RunOpener({"cmd", "/c", "exit 3"}, 1500ms).status.error().Text(), "cmd exited with status 3");
  EXPECT_FALSE(RunOpener({"kv-no-such-opener"}, 300ms).status.ok());
}

}  // namespace
}  // namespace kv::platform
