// korvel-companion.exe started as a process under Windows: it listens,
// guards its state with the token cookie, opens a key sealed for this user,
// finds the game on drive C, and refuses a port another program holds.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/guard.h"
#include "base/atomic_file.h"
#include "base/folder_listing.h"
#include "base/http_client.h"
#include "base/wide_text.h"
#include "base/windows_handle.h"
#include "platform/command_line.h"
#include "secret/sealer.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kv {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnv;
using testing::TempDir;

// Winsock for the whole test program.
struct Winsock {
  Winsock() {
    WSADATA data;
    ::WSAStartup(MAKEWORD(2, 2), &data);
  }
  ~Winsock() { ::WSACleanup(); }
};
const Winsock winsock;

// A socket listening on 127.0.0.1 and a free port, held exclusively, as
// another program on the player's port would.
class PortHolder {
 public:
  PortHolder() : socket_(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) {
    BOOL on = TRUE;
    ::setsockopt(socket_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof addr;
    EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_EQ(::listen(socket_, 16), 0);
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~PortHolder() { Release(); }
  void Release() {
    if (socket_ != INVALID_SOCKET) ::closesocket(std::exchange(socket_, INVALID_SOCKET));
  }
  int port() const { return port_; }

 private:
  SOCKET socket_;
  int port_ = 0;
};

// An inheritable handle for the child's standard output or error: a file.
WindowsHandle OutputFile(const std::string& path) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return WindowsHandle(::CreateFileW(SystemPath(path)->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                     &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The program running with `args`, its output and errors going to files.
class Companion {
 public:
  Companion(const std::string& folder, const std::vector<std::string>& args)
      : out_path_(folder + "/out.txt"), err_path_(folder + "/err.txt") {
    WindowsHandle out = OutputFile(out_path_), err = OutputFile(err_path_);
    std::vector<std::wstring> wide{*Widen(KV_COMPANION_BINARY)};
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
    if (!Exited(0ms)) ::TerminateProcess(process_.get(), 1);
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
  std::string Output() const { return ReadWholeFile(out_path_).value_or(""); }

 private:
  std::string out_path_, err_path_;
  WindowsHandle process_;
};

Result<http::Response> GetState(int port, const std::string& token = "") {
  http::Request request{.url = fmt::format("http://127.0.0.1:{}/api/state", port), .timeout = 2s};
  if (!token.empty()) request.headers = {{"Cookie", std::string(app::kCookieName) + "=" + token}};
  return http::Client().Do(Context::Background(), request);
}

// Waits until a copy answers on `port` (401 without the cookie).
bool Listening(int port, Companion& run) {
  for (int i = 0; i < 600 && !run.Exited(0ms); ++i) {
    auto state = GetState(port);
    if (state.ok() && state->status == 401) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

int FreePort() { return PortHolder().port(); }

// The game where the usual installer puts it, on the Wine prefix's drive C.
class GameOnDriveC {
 public:
  GameOnDriveC() { EXPECT_TRUE(WriteFileAtomic(std::string(kFlavor) + "/WTF/Config.wtf", "SET locale \"enUS\"\n").ok()); }
  ~GameOnDriveC() { (void)RemoveTree(kRoot); }
  static constexpr char kRoot[] = "C:/Program Files (x86)/World of Warcraft";
  static constexpr char kFlavor[] = "C:/Program Files (x86)/World of Warcraft/_classic_era_";
};

class StartupWindowsTest : public ::testing::Test {
 protected:
  // Writes the settings: the port and an Anthropic key sealed for this user.
  void WriteSettings(const std::string& folder, int port, const std::string& sealed_key) {
    ASSERT_TRUE(WriteFileAtomic(folder + "/settings.json",
                                fmt::format(R"({{"port": {}, "apiKey": "{}"}})", port, sealed_key))
                    .ok());
  }
  std::string TokenIn(const std::string& folder) {
    auto text = ReadWholeFile(folder + "/settings.json");
    if (!text) return "";
    return nlohmann::json::parse(*text, nullptr, false).value("token", "");
  }

  TempDir dir_;
  // No key from the machine running the tests.
  ScopedEnv anthropic_key_{"ANTHROPIC_API_KEY", nullptr};
};

TEST_F(StartupWindowsTest, ServesBehindTheTokenWithASealedKeyAndTheGameFound) {
  const GameOnDriveC game;
  const std::string key = "sk-ant-api03-" + std::string(40, 'k');
  auto sealed = secret::Sealer::ForCurrentUser().Seal(key);
  ASSERT_TRUE(sealed.ok()) << sealed.error().Text();
  ASSERT_TRUE(sealed->starts_with("dpapi:")) << *sealed;
  const struct {
    const char* name;
    std::string folder;
  } cases[] = {
      {"a non-ASCII settings folder", dir_.path() + "/Einstellungen für Körvel"},
      {"a settings folder deeper than 260 characters", dir_.Deep("Roaming/Wayloom Companion", 300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = FreePort();
    WriteSettings(c.folder, port, *sealed);
    Companion run(dir_.path(), {"-config", c.folder, "-no-browser"});
    ASSERT_TRUE(Listening(port, run)) << run.Errors();

    auto state = GetState(port, TokenIn(c.folder));
    ASSERT_TRUE(state.ok()) << state.error().Text();
    ASSERT_EQ(state->status, 200) << state->body;
    const auto view = nlohmann::json::parse(state->body);
    EXPECT_TRUE(view["key"]["set"].get<bool>()) << view["key"].dump();
    EXPECT_EQ(view["key"].value("error", ""), "");
    EXPECT_TRUE(view["wow"]["found"].get<bool>()) << view["wow"].dump();
    EXPECT_EQ(view["wow"].value("root", ""), GameOnDriveC::kRoot);
    auto wrong = GetState(port, std::string(48, '0'));
    ASSERT_TRUE(wrong.ok());
    EXPECT_EQ(wrong->status, 401);
  }
}

TEST_F(StartupWindowsTest, AKeySealedElsewhereAsksForTheKeyAgain) {
  const int port = FreePort();
  const std::string folder = dir_.path() + "/settings";
  WriteSettings(folder, port, "dpapi:" + secret::Base64Encode("not this user's blob"));
  Companion run(dir_.path(), {"-config", folder, "-no-browser"});
  ASSERT_TRUE(Listening(port, run)) << run.Errors();
  auto state = GetState(port, TokenIn(folder));
  ASSERT_TRUE(state.ok() && state->status == 200);
  const auto view = nlohmann::json::parse(state->body);
  EXPECT_FALSE(view["key"]["set"].get<bool>());
  EXPECT_EQ(view["key"].value("error", ""), secret::kOtherUser);
}

TEST_F(StartupWindowsTest, APortAnotherProgramHoldsEndsWithItsNumber) {
  PortHolder other;
  const std::string folder = dir_.path() + "/settings";
  WriteSettings(folder, other.port(), "");
  Companion run(dir_.path(), {"-config", folder, "-no-browser"});
  // Standard error goes to a file here, so no message box waits for a click.
  const auto code = run.Exited(30s);
  ASSERT_TRUE(code.has_value()) << "still running: a message box?";
  EXPECT_EQ(*code, 1u);
  EXPECT_NE(run.Errors().find(fmt::format("can't use port {} (is another program using it?)", other.port())),
            std::string::npos)
      << run.Errors();
}

TEST_F(StartupWindowsTest, ASecondStartHandsOverToTheFirst) {
  const int port = FreePort();
  const std::string folder = dir_.path() + "/settings";
  WriteSettings(folder, port, "");
  TempDir first_out, second_out;
  // Both at once: whichever binds the port first serves, and the other may
  // find it still starting.
  Companion first(first_out.path(), {"-config", folder, "-no-browser"});
  Companion second(second_out.path(), {"-config", folder, "-no-browser"});
  Companion* ended = nullptr;
  Companion* serving = nullptr;
  for (int i = 0; i < 300 && ended == nullptr; ++i) {
    if (second.Exited(50ms)) {
      ended = &second, serving = &first;
    } else if (first.Exited(50ms)) {
      ended = &first, serving = &second;
    }
  }
  ASSERT_NE(ended, nullptr) << "neither copy ended";
  EXPECT_EQ(ended->Exited(0ms), 0u) << ended->Errors();
  ASSERT_TRUE(Listening(port, *serving)) << serving->Errors();
  EXPECT_FALSE(serving->Exited(0ms).has_value());
}

}  // namespace
}  // namespace kv
