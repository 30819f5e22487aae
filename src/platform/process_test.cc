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
  ASSERT_TRUE(StartDetached({"sh", "-c", "sleep 0.1; touch '" + marker + "'"}).ok());
  EXPECT_FALSE(std::filesystem::exists(marker));  // did not wait for it
  for (int i = 0; i < 100 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  auto missing = StartDetached({"kv-no-such-program-here"});
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().Text().find("kv-no-such-program-here"), std::string::npos);
}

}  // namespace
}  // namespace kv::platform
