#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "platform/command_line.h"
#include "platform/output_line.h"
#include "platform/process.h"

namespace kv::platform {
namespace {

constexpr size_t kOutputLimit = 4096;

struct Started {
  Status status;
  WindowsHandle process;
};

// Starts `argv` (argv[0] looked up in PATH, ".exe" added) with no window of
// its own; `output`, when given, receives its standard output and error.
Started Start(const std::vector<std::string>& argv, HANDLE output) {
  Started started;
  if (argv.empty()) {
    started.status = Error("nothing to start");
    return started;
  }
  std::vector<std::wstring> wide;
  for (const auto& a : argv) {
    auto w = Widen(a);
    if (!w) {
      started.status = Error("exec: " + argv[0] + ": " + w.error().Text());
      return started;
    }
    wide.push_back(std::move(*w));
  }
  std::wstring line = JoinCommandLine(wide);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (output != nullptr) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = output;
  }
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info)) {
    started.status = Error("exec: " + argv[0] + ": " + WindowsErrorText(::GetLastError()));
    return started;
  }
  ::CloseHandle(info.hThread);
  started.process = WindowsHandle(info.hProcess);
  return started;
}

// What was written into the output file, as one line.
std::string ReadOutput(HANDLE file) {
  std::string text(kOutputLimit, '\0');
  OVERLAPPED at{};  // from the start, whatever the shared position
  DWORD n = 0;
  if (!::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &n, &at)) n = 0;
  text.resize(n);
  return OutputLine(text);
}

}  // namespace

Status StartDetached(const std::vector<std::string>& argv) { return Start(argv, nullptr).status; }

OpenOutcome RunOpener(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  OpenOutcome outcome;
  // The output goes to a temporary file rather than a pipe, so an opener
  // that keeps running never blocks on a pipe nobody reads.
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"kvo", 0, name) == 0) {
    outcome.status = Error("can't make a file for the opener's output: " + WindowsErrorText(::GetLastError()));
    return outcome;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  WindowsHandle output(::CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!output.ok()) {
    outcome.status = Error("can't make a file for the opener's output: " + WindowsErrorText(::GetLastError()));
    return outcome;
  }
  Started started = Start(argv, output.get());
  if (!started.status.ok()) {
    outcome.status = started.status;
    return outcome;
  }
  const DWORD waited = ::WaitForSingleObject(started.process.get(), static_cast<DWORD>(wait.count()));
  outcome.output = ReadOutput(output.get());
  DWORD code = 0;
  if (waited == WAIT_TIMEOUT) {
    outcome.still_running = true;
  } else if (::GetExitCodeProcess(started.process.get(), &code) && code != 0) {
    outcome.status = Error(fmt::format("{} exited with status {}", argv[0], code));
  }
  return outcome;
}

void PrepareProcess() {
  // Looking at drives that hold no disk (D: to H:) must not ask the user to
  // insert one.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void LetRunningCopyTakeFocus() { ::AllowSetForegroundWindow(ASFW_ANY); }

void PrintToParentConsole() {
  const auto missing = [](DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
  };
  // Redirected output stays where it was sent.
  if (!missing(STD_OUTPUT_HANDLE) && !missing(STD_ERROR_HANDLE)) return;
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from Explorer: no console
  if (missing(STD_OUTPUT_HANDLE) || ::GetFileType(::GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_CHAR) {
    (void)std::freopen("CONOUT$", "w", stdout);
  }
  if (missing(STD_ERROR_HANDLE) || ::GetFileType(::GetStdHandle(STD_ERROR_HANDLE)) == FILE_TYPE_CHAR) {
    (void)std::freopen("CONOUT$", "w", stderr);
  }
}

// The shell's own opener, started without waiting: it hands the address to
// the default browser.
OpenOutcome OpenBrowser(const std::string& url) {
  OpenOutcome outcome;
  outcome.status = StartDetached({"rundll32", "url.dll,FileProtocolHandler", url});
  return outcome;
}

// The C runtime's copy (what getenv reads) and the system's (what
// CreateProcessW hands on) both lose it.
void UnsetEnvironmentVariable(const char* name) { ::_putenv_s(name, ""); }

}  // namespace kv::platform
