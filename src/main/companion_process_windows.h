// Companion: a copy of the program started as a process for the Windows
// tests, its standard output and error going to files (so that a fatal
// error is printed there rather than shown in a box). Test code only; one
// owner; it is killed when the object goes away.
#pragma once

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/guard.h"
#include "base/atomic_file.h"
#include "base/http_client.h"
#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "platform/command_line.h"

namespace kv::testing {

// An inheritable handle for the child's standard output or error: a file.
inline WindowsHandle OutputFile(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return WindowsHandle(::CreateFileW(SystemPath(path)->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The program running with `args`, its output and errors going to files.
class Companion {
 public:
  Companion(const std::string& program, const std::string& folder, const std::vector<std::string>& args)
      : err_path_(folder + "/err.txt") {
    WindowsHandle out = OutputFile(folder + "/out.txt"), err = OutputFile(err_path_);
    std::vector<std::wstring> wide{*Widen(program)};
    for (const auto& arg : args) wide.push_back(*Widen(arg));
    std::wstring command = platform::JoinCommandLine(wide);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &info));
    process_ = WindowsHandle(info.hProcess);
    ::CloseHandle(info.hThread);
  }
  ~Companion() {
    if (!Exited(std::chrono::milliseconds(0))) ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), 5000);
  }

  // Its exit code once it has ended within `wait`.
  std::optional<DWORD> Exited(std::chrono::milliseconds wait) {
    if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(wait.count())) != WAIT_OBJECT_0) return {};
    DWORD code = 0;
    ::GetExitCodeProcess(process_.get(), &code);
    return code;
  }
  std::string Errors() const { return ReadWholeFile(err_path_).value_or(""); }

 private:
  std::string err_path_;
  WindowsHandle process_;
};

inline Result<http::Response> GetState(int port, const std::string& token = "") {
  http::Request request{.url = fmt::format("http://127.0.0.1:{}/api/state", port), .timeout = std::chrono::seconds(2)};
  if (!token.empty()) request.headers = {{"Cookie", std::string(app::kCookieName) + "=" + token}};
  return http::Client().Do(Context::Background(), request);
}

// Waits until a copy answers on `port` (401 without the cookie).
inline bool Listening(int port, Companion& run) {
  for (int i = 0; i < 600 && !run.Exited(std::chrono::milliseconds(0)); ++i) {
    auto state = GetState(port);
    if (state.ok() && state->status == 401) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace kv::testing
