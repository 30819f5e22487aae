// For the desktop tests: a copy of edge_stand_in.exe as "msedge.exe" below
// a non-ASCII temporary folder, the command lines it was started with, and
// its window. Closes every stand-in window when it goes. Test threads only.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/atomic_file.h"
#include "base/wide_text.h"
#include "support/temp_dir.h"

namespace kv::desktop {

class EdgeStandIn {
 public:
  EdgeStandIn() {
    wchar_t self[MAX_PATH + 1];
    std::wstring program(self, ::GetModuleFileNameW(nullptr, self, MAX_PATH + 1));
    program = program.substr(0, program.find_last_of(L'\\') + 1) + L"edge_stand_in.exe";
    ::CreateDirectoryW(SystemPath(folder()).value().c_str(), nullptr);
    copied_ = ::CopyFileW(program.c_str(), SystemPath(path()).value().c_str(), TRUE);
  }
  ~EdgeStandIn() {
    for (HWND window : Windows()) ::PostMessageW(window, WM_CLOSE, 0, 0);
    WaitFor([this] { return Windows().empty(); });
  }

  bool copied() const { return copied_; }
  std::string folder() const { return dir_.path() + "/Edge Ünï"; }
  std::string path() const { return folder() + "/msedge.exe"; }

  // The command lines it was started with, one per start.
  std::vector<std::string> CommandLines() const {
    std::vector<std::string> lines;
    const std::string text = ReadWholeFile(folder() + "/command-lines.txt").value_or("");
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text.substr(at, end - at));
    }
    return lines;
  }

  // The stand-in windows now open.
  static std::vector<HWND> Windows() {
    std::vector<HWND> found;
    for (HWND window = nullptr; (window = ::FindWindowExW(nullptr, window, L"EdgeStandIn", nullptr));) {
      found.push_back(window);
    }
    return found;
  }

  // Whether `done` came true within 10 seconds.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  testing::TempDir dir_;
  bool copied_ = false;
};

}  // namespace kv::desktop
