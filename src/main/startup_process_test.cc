// The real program started as a process: hand-over between two copies, the
// fatal paths, exit codes and orderly shutdown.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "base/atomic_file.h"
#include "base/http_client.h"
#include "platform/net.h"
#include "main/program_test_fixture.h"
#include "support/child_process.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

using StartupTest = testing::ProgramTest;

TEST_F(StartupTest, SecondCopyHandsOverAndFirstEndsOnSignal) {
  auto first = Start(Settings());
  ASSERT_TRUE(Listening()) << first->Stderr();
  auto opened = Opened(1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].rfind("http://127.0.0.1:" + std::to_string(port_) + "/?t=", 0), 0u);

  auto second = Start(Settings());
  EXPECT_EQ(second->Wait(10s), 0) << second->Stderr();
  EXPECT_EQ(second->Stderr(), "");
  // The first copy was asked to show itself, and opened the dashboard again.
  EXPECT_EQ(Opened(2).size(), 2u);

  first->Signal(SIGTERM);
  EXPECT_EQ(first->Wait(5s), 0) << first->Stderr();
}

TEST_F(StartupTest, NoBrowserOpensNothingAndInterruptEndsCleanly) {
  auto run = Start({"-config", dir_.Join("settings"), "-no-browser"});
  ASSERT_TRUE(Listening());
  const auto start = std::chrono::steady_clock::now();
  run->Signal(SIGINT);
  EXPECT_EQ(run->Wait(5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3500ms);
  EXPECT_FALSE(std::filesystem::exists(dir_.Join("opened.txt")));
}

// A fake xdg-open first on PATH: its complaints never reach the terminal on
// their own, and only a failure prints the address and the sentence.
TEST_F(StartupTest, BrowserOpenerOutcomes) {
  struct Case {
    const char* name;
    const char* script;
    bool explains;
  };
  const Case cases[] = {
      {"fails", "echo 'www-browser: not found' >&2\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n",
       true},
      {"succeeds", "echo 'Opening in existing browser session.'\n", false},
      {"hangs", "echo $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 30\n", false},
  };
  const std::string sentence = "Couldn't open the browser. Copy the address above into it.\n";
  const std::string address = "http://127.0.0.1:" + std::to_string(port_) + "/?t=";
  for (const Case& c : cases) {
    const std::string bin = dir_.Join(std::string("bin-") + c.name);
    const std::string opener = dir_.Write(std::string("bin-") + c.name + "/xdg-open", std::string("#!/bin/sh\n") + c.script);
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    auto run = Start(Settings(), bin + ":/usr/bin:/bin");
    ASSERT_TRUE(Listening()) << c.name << run->Stderr();
    std::this_thread::sleep_for(c.explains ? 1s : 3500ms);  // past the opener's wait
    const std::string out = run->Stdout();
    if (c.explains) {
      EXPECT_NE(out.find("Couldn't open the browser: xdg-open exited with status 3 (it said: www-browser: not "
                         "found xdg-open: no method available for opening 'the start address')"),
                std::string::npos)
          << out;
      // Activity lines come from a thread of their own, so only the address
      // and the sentence under it have a fixed order.
      const size_t shown = out.find("Wayloom Companion is running: " + address);
      ASSERT_NE(shown, std::string::npos) << out;
      EXPECT_TRUE(shown == 0 || out[shown - 1] == '\n') << out;
      EXPECT_NE(out.find("\n" + sentence, shown + 1), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.find("Couldn't open"), std::string::npos) << c.name << ": " << out;
    }
    for (const std::string& stream : {out, run->Stderr()}) {
      EXPECT_EQ(stream.find("\nwww-browser"), std::string::npos) << c.name;
      EXPECT_EQ(stream.find("Opening in existing"), std::string::npos) << c.name;
    }
    const auto stop = std::chrono::steady_clock::now();
    run->Signal(SIGTERM);
    EXPECT_EQ(run->Wait(5s), 0) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 3s) << c.name;
    if (auto pid = ReadWholeFile(bin + "/pid")) ::kill(std::stoi(*pid), SIGKILL);
  }
}

TEST_F(StartupTest, PortHeldByAnotherProgramIsFatal) {
  auto held = platform::ListenTCP("127.0.0.1", port_);  // accepts nothing, speaks no HTTP
  ASSERT_TRUE(held.ok());
  auto run = Start(Settings());
  EXPECT_EQ(run->Wait(10s), 1);
  EXPECT_EQ(run->Stderr(), "can't use port " + std::to_string(port_) +
                               " (is another program using it?): listen tcp 127.0.0.1:" +
                               std::to_string(port_) + ": bind: address already in use\n");
  close(*held);
}

TEST_F(StartupTest, PortOutsideTheRangeIsFatal) {
  dir_.Write("settings/settings.json", "{\"port\": 99999}");
  auto run = Start(Settings());
  EXPECT_EQ(run->Wait(10s), 1);
  EXPECT_EQ(run->Stderr(),
            "can't use port 99999 (is another program using it?): listen tcp: address 99999: invalid port\n");
}

// A port beyond 32 bits is read whole, so it is refused, not cut down to the
// free port the fixture picked.
TEST_F(StartupTest, PortBeyond32BitsIsFatal) {
  const int64_t port = port_ + (int64_t{1} << 32);
  dir_.Write("settings/settings.json", "{\"port\": " + std::to_string(port) + "}");
  auto run = Start(Settings());
  EXPECT_EQ(run->Wait(10s), 1);
  EXPECT_EQ(run->Stderr(), "can't use port " + std::to_string(port) +
                               " (is another program using it?): listen tcp: address " +
                               std::to_string(port) + ": invalid port\n");
}

TEST_F(StartupTest, AfterUpdateWaitsForThePort) {
  auto held = platform::ListenTCP("127.0.0.1", port_);
  ASSERT_TRUE(held.ok());
  auto run = Start({"-config", dir_.Join("settings"), "-no-browser", "-after-update"});
  std::this_thread::sleep_for(1s);
  EXPECT_FALSE(run->Wait(0ms).has_value());  // still retrying
  close(*held);
  EXPECT_TRUE(Listening()) << run->Stderr();
  run->Signal(SIGTERM);
  EXPECT_EQ(run->Wait(5s), 0);
}

TEST_F(StartupTest, BadSettingsAndBadCommandLines) {
  const std::string damaged = "{\"port\": 47317,";
  dir_.Write("settings/settings.json", damaged);
  auto run = Start(Settings());
  EXPECT_EQ(run->Wait(10s), 1);
  EXPECT_EQ(run->Stderr().rfind("settings file is damaged: ", 0), 0u) << run->Stderr();
  EXPECT_EQ(*ReadWholeFile(dir_.Join("settings/settings.json")), damaged);

  // A settings file that cannot be read at all.
  std::filesystem::remove(dir_.Join("settings/settings.json"));
  std::filesystem::create_directories(dir_.Join("settings/settings.json"));
  auto unreadable = Start(Settings());
  EXPECT_EQ(unreadable->Wait(10s), 1);
  EXPECT_EQ(unreadable->Stderr(), "read " + dir_.Join("settings/settings.json") + ": is a directory\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Join("settings/settings.json")));

  auto bad = Start({"-bogus"});
  EXPECT_EQ(bad->Wait(10s), 2);
  EXPECT_NE(bad->Stderr().find("flag provided but not defined: -bogus\nUsage of korvel-companion:"),
            std::string::npos);
  auto help = Start({"-h"});
  EXPECT_EQ(help->Wait(10s), 0);
  EXPECT_NE(help->Stderr().find("Usage of korvel-companion:"), std::string::npos);
}

}  // namespace
}  // namespace kv
