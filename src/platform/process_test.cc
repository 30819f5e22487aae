/*
 * Tests the POSIX process helpers with small sh scripts. StartDetached must return before its
 * script has finished, and it must name a missing program in its error. RunOpener must report the
 * exit status, the captured output, a wait that ran out (which still counts as success) and a
 * missing program, and it must do so well within two seconds.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/temp_dir.h"

namespace kv::platform {
namespace {

TEST(ProcessTest, StartsWithoutWaitingAndReportsMissingPrograms) {
  testing::TempDir dir;
  const std::string marker = dir.Join("started");
  // The script sleeps 0.1 s before touching the marker, so the check just below finds no marker
  // only if StartDetached returned without waiting.
  ASSERT_TRUE(StartDetached({"sh", "-c", "sleep 0.1; touch '" + marker + "'"}).ok());
  EXPECT_FALSE(std::filesystem::exists(marker));  // did not wait for it
  // Polls up to 100 times at 20 ms, about two seconds, for the detached script to finish.
  for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  auto missing = StartDetached({"kv-no-such-program-here"});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().Text().find("kv-no-such-program-here"), std::string::npos);
}

TEST(ProcessTest, OpenerOutcomes) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::string script;
    bool ok;
    bool still_running;
    std::string output;
  };
  // Each script gets "opener" as $0 and the address as $1. Output is expected as one line: the two
  // stderr lines come back joined by a space. "killed" ends the shell by signal, which counts as a
  // failure with no output. "keeps running" outlasts the 300 ms wait.
  const Case cases[] = {
      {"hands the address on", "echo \"opening $1\"", true, false, "opening http://x/"},
      {"fails with complaints", "echo 'www-browser: not found' >&2; echo 'no method' >&2; exit 3", false,
       false, "www-browser: not found no method"},
      {"killed", "kill -9 $$", false, false, ""},
      {"keeps running", "echo started; exec sleep 5", true, true, "started"},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    OpenOutcome outcome = RunOpener({"sh", "-c", c.script, "opener", "http://x/"}, 300ms);
    EXPECT_EQ(outcome.status.ok(), c.ok) << c.name;
    EXPECT_EQ(outcome.still_running, c.still_running) << c.name;
    EXPECT_EQ(outcome.output, c.output) << c.name;
    // The two-second bound shows that RunOpener returns after its wait rather than waiting out
    // "sleep 5".
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.name;
  }
  OpenOutcome failed = RunOpener({"sh", "-c", "exit 3"}, 300ms);
  ASSERT_FALSE(failed.status.ok());
  EXPECT_EQ(failed.status.error().Text(), "sh exited with status 3");
  OpenOutcome missing = RunOpener({"kv-no-such-opener"}, 300ms);
  ASSERT_FALSE(missing.status.ok());
  EXPECT_EQ(missing.status.error().Text(), "exec: kv-no-such-opener: No such file or directory");
}

}  // namespace
}  // namespace kv::platform
