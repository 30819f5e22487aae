#include "platform/child_program.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kv::platform {
namespace {

using namespace std::chrono_literals;

TEST(ChildProgramTest, InheritsNoDescriptorsAndGetsItsEnvironment) {
  // An open descriptor without close-on-exec would reach a careless child.
  const int leaky = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  testing::TempDir dir;
  const std::string report = dir.Join("report");
  auto child = ChildProgram::Start(
      {"sh", "-c", "ls /proc/self/fd > '" + report + "'; echo \"$KV_CHILD_NOTE\" >> '" + report + "'"},
      {"KV_CHILD_NOTE=hello"});
  ASSERT_TRUE(child.ok()) << child.error().Text();
  EXPECT_EQ(child->Wait(5s), 0);
  ::close(leaky);
  // 0-2, and the one ls opened to read the folder.
  std::string text;
  char buf[256];
  const int fd = ::open(report.c_str(), O_RDONLY);
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(fd);
  EXPECT_EQ(text, "0\n1\n2\n3\nhello\n");
}

TEST(ChildProgramTest, WaitKillAndFailures) {
  auto sleeper = ChildProgram::Start({"sleep", "30"});
  ASSERT_TRUE(sleeper.ok());
  EXPECT_FALSE(sleeper->Wait(50ms).has_value());
  sleeper->Kill();
  EXPECT_EQ(sleeper->Wait(0ms), 128 + 9);

  auto failing = ChildProgram::Start({"sh", "-c", "exit 3"});
  ASSERT_TRUE(failing.ok());
  EXPECT_EQ(failing->Wait(5s), 3);
  EXPECT_FALSE(ChildProgram::Start({"kv-no-such-program-here"}).ok());
}

TEST(ChildProgramTest, RunForOutput) {
  auto printed = RunForOutput({"sh", "-c", "echo 1.3.0; echo noise >&2"}, 5s);
  ASSERT_TRUE(printed.ok()) << printed.error().Text();
  EXPECT_EQ(*printed, "1.3.0\n");

  struct Case {
    std::string name;
    std::vector<std::string> argv;
    std::string want;
  };
  const Case cases[] = {
      {"fails", {"sh", "-c", "echo 1.3.0; exit 1"}, "sh ended with status 1"},
      {"hangs", {"sleep", "30"}, "sleep did not finish in time"},
      {"missing", {"kv-no-such-program-here"}, "can't start kv-no-such-program-here: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto run = RunForOutput(c.argv, 300ms);
    ASSERT_FALSE(run.ok()) << c.name;
    EXPECT_EQ(run.error().Text(), c.want) << c.name;
  }
}

}  // namespace
}  // namespace kv::platform
