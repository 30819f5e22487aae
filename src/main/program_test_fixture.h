// ProgramTest: the real program started as a process on a settings folder
// of its own, with a free port and a stand-in browser (xdg-open hands
// addresses to $BROWSER) that only records what it was asked to open.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/http_client.h"
#include "support/child_process.h"
#include "support/local_server.h"
#include "support/temp_dir.h"

namespace kv::testing {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = FreePort();
    WriteSettings("");
    browser_ = dir_.Write("browser.sh", "#!/bin/sh\necho \"$1\" >> '" + dir_.Join("opened.txt") + "'\n");
    std::filesystem::permissions(browser_, std::filesystem::perms::owner_all);
  }

  // settings.json with the port and `more` (further members, each with a
  // leading comma).
  void WriteSettings(const std::string& more) {
    dir_.Write("settings/settings.json", fmt::format(R"({{"port": {}{}}})", port_, more));
  }

  // The program with `args` (the path to it comes first) and `path` as $PATH.
  std::unique_ptr<ChildProcess> Start(std::vector<std::string> args, const std::string& path = "/usr/bin:/bin") {
    args.insert(args.begin(), KV_COMPANION_BINARY);
    return std::make_unique<ChildProcess>(args, Environment(path));
  }
  std::map<std::string, std::string> Environment(const std::string& path = "/usr/bin:/bin") {
    return {{"HOME", dir_.path()}, {"XDG_DATA_HOME", dir_.Join("data")}, {"PATH", path}, {"BROWSER", browser_}};
  }

  std::vector<std::string> Settings() { return {"-config", dir_.Join("settings")}; }

  // Waits until the program answers on its port (401 without the cookie).
  bool Listening() {
    using namespace std::chrono_literals;
    for (int i = 0; i < 300; ++i) {
      auto res = http::Client().Do(Context::Background(),
                                   {.url = fmt::format("http://127.0.0.1:{}/api/state", port_), .timeout = 500ms});
      if (res.ok() && res->status == 401) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // Lines the stand-in browser was given, once `count` arrived (or after 5 s).
  std::vector<std::string> Opened(size_t count) {
    using namespace std::chrono_literals;
    std::vector<std::string> lines;
    for (int i = 0; i < 250; ++i) {
      lines.clear();
      auto text = ReadWholeFile(dir_.Join("opened.txt"));
      if (text) {
        size_t start = 0;
        for (size_t nl; (nl = text->find('\n', start)) != std::string::npos; start = nl + 1) {
          lines.push_back(text->substr(start, nl - start));
        }
      }
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(20ms);
    }
    return lines;
  }

  TempDir dir_;
  std::string browser_;
  int port_ = 0;
};

}  // namespace kv::testing
