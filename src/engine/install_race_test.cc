// An advice write that comes while the addon is being installed waits for
// the swap of the addon folders (wow::AddonFolderLock) and lands in the new
// folder; the install keeps the advice it took before. Neither is lost.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/engine_test_fixture.h"
#include "wow/addon_deploy.h"

namespace kv::engine {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

class InstallRaceTest : public EngineFixture {};

TEST_F(InstallRaceTest, AdviceWrittenDuringAnInstallLandsInTheNewFolder) {
  Start();
  WriteSave(Sync(5, 0, "load", NowSeconds()));
  ScanAndWait();
  ASSERT_TRUE(Find("Thrall-Whitemane"));
  // The current inbox is a pipe: the install, which reads it while holding
  // the folder's lock, waits there until this test writes into it.
  std::filesystem::remove(InboxPath());
  std::filesystem::create_directories(std::filesystem::path(InboxPath()).parent_path());
  ASSERT_EQ(::mkfifo(InboxPath().c_str(), 0644), 0);
  dir_.Write("tree/Wayloom.toc", "## Version: 2.0.0\n");
  dir_.Write("tree/Companion/Inbox.lua", "local _, ns = ...\nns.companionInbox = nil\n");
  const auto tree = FolderTree(dir_.Join("tree"));
  const wow::Flavor flavor{"_classic_era_", FlavorDir(), "1.2.0"};

  std::atomic<bool> install_done{false};
  Status installed;
  std::jthread installer([&] {
    installed = wow::InstallAddon(flavor, tree.get());
    install_done = true;
  });
  int fd = -1;
  while (fd < 0 && !install_done) {
    fd = ::open(InboxPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(1ms);
  }
  if (fd < 0) {
    installer.join();
    FAIL() << "the install never read the inbox: "
           << (installed.ok() ? "ok" : installed.error().Text());
  }

  std::atomic<bool> pin_done{false};
  Status pinned;
  std::jthread pinner([&] {
    pinned = engine_->Pin("Thrall-Whitemane", "Where is the trainer?", "In Orgrimmar.");
    pin_done = true;
  });
  // Give the write time to reach the lock (the outcome is checked either
  // way; only with the lock reached meanwhile does it test the race).
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(pin_done);
  const std::string taken = "-- the advice the install took\n";
  EXPECT_EQ(::fcntl(fd, F_SETFL, 0), 0);
  EXPECT_EQ(::write(fd, taken.data(), taken.size()), static_cast<ssize_t>(taken.size()));
  ::close(fd);
  installer.join();
  pinner.join();

  ASSERT_TRUE(installed.ok()) << installed.error().Text();
  ASSERT_TRUE(pinned.ok()) << pinned.error().Text();
  EXPECT_EQ(*ReadWholeFile(FlavorDir() + "/Interface/AddOns/Wayloom/Wayloom.toc"),
            "## Version: 2.0.0\n");
  EXPECT_THAT(InboxText(), HasSubstr("In Orgrimmar."));
  EXPECT_FALSE(std::filesystem::exists(FlavorDir() + "/Interface/AddOns/Wayloom.old"));
  EXPECT_EQ(Find("Thrall-Whitemane")->problem, "");
}

}  // namespace
}  // namespace kv::engine
