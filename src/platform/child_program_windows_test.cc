/*
 * Runs real child programs through cmd to check that Start hands extra environment variables to
 * the child and reports its exit code, that Wait gives nothing while the child still runs, and
 * that Kill ends it with the same status the Linux build reports. RunForOutput should return
 * standard output alone, and give an error when the program fails, runs past its time or cannot
 * start.
 */
#include <gtest/gtest.h>

#include "base/atomic_file.h"
#include "platform/child_program.h"
#include "support/temp_dir.h"

namespace kv::platform {
namespace {

using namespace std::chrono_literals;

TEST(ChildProgramWindowsTest, StartsWithItsEnvironmentWaitsAndKills) {
  testing::TempDir dir;
  const std::string report = dir.path() + "\\note";
  // cmd expands the variable only if the extra environment reached the child, and echo ends the
  // text with CRLF, hence the expected "hello\r\n".
  auto child = ChildProgram::Start({"cmd", "/c", "echo %KV_CHILD_NOTE%>" + report}, {"KV_CHILD_NOTE=hello"});
  ASSERT_TRUE(child.ok()) << child.error().Text();
  EXPECT_EQ(child->Wait(10s), 0);
  auto text = ReadWholeFile(report);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_EQ(*text, "hello\r\n");

  // Thirty pings take about half a minute, so the child is still running when waited on for 50 ms
  // and then killed.
  auto sleeper = ChildProgram::Start({"cmd", "/c", "ping -n 30 127.0.0.1 >nul"});
  ASSERT_TRUE(sleeper.ok());
  EXPECT_FALSE(sleeper->Wait(50ms).has_value());
  sleeper->Kill();
  // 128 + 9 is the status Kill passes to TerminateProcess.
  EXPECT_EQ(sleeper->Wait(0ms), 128 + 9);

  auto failing = ChildProgram::Start({"cmd", "/c", "exit 3"});
  ASSERT_TRUE(failing.ok());
  EXPECT_EQ(failing->Wait(10s), 3);
  EXPECT_FALSE(ChildProgram::Start({"kv-no-such-program-here"}).ok());
}

TEST(ChildProgramWindowsTest, RunForOutput) {
  // The text sent with 1>&2 goes to standard error, which the child is not given, so only the
  // first echo is read.
  auto printed = RunForOutput({"cmd", "/c", "echo 1.3.0& echo noise 1>&2"}, 10s);
  ASSERT_TRUE(printed.ok()) << printed.error().Text();
  EXPECT_EQ(*printed, "1.3.0\r\n");

  struct Case {
    std::string name;
    std::vector<std::string> argv;
    std::string want;
  };
  const Case cases[] = {
      {"fails", {"cmd", "/c", "echo 1.3.0& exit 1"}, "cmd ended with status 1"},
      {"hangs", {"cmd", "/c", "ping -n 30 127.0.0.1 >nul"}, "cmd did not finish in time"},
  };
  for (const auto& c : cases) {
    auto run = RunForOutput(c.argv, 1500ms);
    ASSERT_FALSE(run.ok()) << c.name;
    EXPECT_EQ(run.error().Text(), c.want) << c.name;
  }
  auto missing = RunForOutput({"kv-no-such-program-here"}, 1500ms);
  ASSERT_FALSE(missing.ok());
  // rfind at 0 checks only the prefix, because the rest is Windows's own error text.
  EXPECT_EQ(missing.error().Text().rfind("can't start kv-no-such-program-here: ", 0), 0u) << missing.error().Text();
}

}  // namespace
}  // namespace kv::platform
