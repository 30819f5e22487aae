#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <thread>

#include "base/wide_text.h"
#include "platform/child_output.h"
#include "platform/child_program.h"
#include "platform/command_line.h"

namespace kv::platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMaxOutput = 4096;
// Exit code of a program ended by Kill: what the Linux build reports for
// SIGKILL, so callers see one number.
constexpr UINT kKilledStatus = 128 + 9;

struct Spawned {
  HANDLE process = nullptr;
  DWORD id = 0;
};

// This process's environment with `extra_env` added, as CreateProcessW
// takes it; empty when nothing is added (the child then gets ours).
Result<std::wstring> EnvironmentBlock(const std::vector<std::string>& extra_env) {
  std::wstring block;
  if (extra_env.empty()) return block;
  wchar_t* ours = ::GetEnvironmentStringsW();
  for (const wchar_t* e = ours; e != nullptr && *e != L'\0'; e += std::wcslen(e) + 1) {
    block.append(e).push_back(L'\0');
  }
  if (ours != nullptr) ::FreeEnvironmentStringsW(ours);
  for (const auto& e : extra_env) {
    auto wide = Widen(e);
    if (!wide) return wide.error();
    block.append(*wide).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

// Starts `argv` without a window, inheriting no handle but `output` (its
// standard output when given; standard input and error are then none).
Result<Spawned> Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
                      HANDLE output) {
  if (argv.empty()) return Error("nothing to start");
  std::vector<std::wstring> wide;
  for (const auto& a : argv) {
    auto w = Widen(a);
    if (!w) return Error("can't start " + argv[0] + ": " + w.error().Text());
    wide.push_back(std::move(*w));
  }
  std::wstring line = JoinCommandLine(wide);
  auto env = EnvironmentBlock(extra_env);
  if (!env) return Error("can't start " + argv[0] + ": " + env.error().Text());

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  std::vector<unsigned char> attributes;
  DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP;
  if (output != nullptr) {
    // Only the pipe's end is handed down, whatever else is inheritable.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
        !::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &output,
                                     sizeof output, nullptr, nullptr)) {
      return Error("can't start " + argv[0] + ": " + WindowsErrorText(::GetLastError()));
    }
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = output;
    flags |= EXTENDED_STARTUPINFO_PRESENT;
  }
  PROCESS_INFORMATION info{};
  const BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, output != nullptr, flags,
                                        env->empty() ? nullptr : env->data(), nullptr, &startup.StartupInfo, &info);
  const DWORD error = ::GetLastError();
  if (startup.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!started) return Error("can't start " + argv[0] + ": " + WindowsErrorText(error));
  ::CloseHandle(info.hThread);
  return Spawned{info.hProcess, info.dwProcessId};
}

}  // namespace

Result<ChildProgram> ChildProgram::Start(const std::vector<std::string>& argv,
                                         const std::vector<std::string>& extra_env) {
  auto spawned = Spawn(argv, extra_env, nullptr);
  if (!spawned) return spawned.error();
  ChildProgram child(static_cast<pid_t>(spawned->id));
  child.process_ = std::shared_ptr<void>(spawned->process, ::CloseHandle);
  return child;
}

std::optional<int> ChildProgram::Wait(std::chrono::milliseconds wait) {
  if (status_) return status_;
  const DWORD waited = ::WaitForSingleObject(process_.get(), static_cast<DWORD>(std::max<int64_t>(wait.count(), 0)));
  if (waited == WAIT_TIMEOUT) return std::nullopt;
  DWORD code = 255;
  if (waited != WAIT_OBJECT_0 || !::GetExitCodeProcess(process_.get(), &code)) code = 255;
  status_ = static_cast<int>(code);
  return status_;
}

void ChildProgram::Kill() {
  if (status_) return;
  ::TerminateProcess(process_.get(), kKilledStatus);
  ::WaitForSingleObject(process_.get(), INFINITE);
  Wait(std::chrono::milliseconds(0));
}

Result<std::string> RunForOutput(const std::vector<std::string>& argv, std::chrono::milliseconds wait) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) {
    return Error("pipe: " + WindowsErrorText(::GetLastError()));
  }
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  auto spawned = Spawn(argv, {}, write_end);
  ::CloseHandle(write_end);
  if (!spawned) {
    ::CloseHandle(read_end);
    return spawned.error();
  }
  ChildProgram child(static_cast<pid_t>(spawned->id));
  child.process_ = std::shared_ptr<void>(spawned->process, ::CloseHandle);

  // Reads what is there until the pipe closes or the time is up; a pipe
  // cannot be waited on with a time limit, so it is looked at in turns.
  std::string output;
  const auto deadline = Clock::now() + wait;
  while (Clock::now() < deadline) {
    DWORD available = 0;
    if (!::PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr)) break;  // closed: it ended
    if (available == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    char buffer[1024];
    DWORD got = 0;
    if (!::ReadFile(read_end, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr)) break;
    if (output.size() < kMaxOutput) output.append(buffer, std::min<size_t>(got, kMaxOutput - output.size()));
  }
  ::CloseHandle(read_end);
  return OutputOnceEnded(child, argv[0], deadline, std::move(output));
}

}  // namespace kv::platform
