/*
 * Starts the updated program as a child and polls it until it serves the dashboard. If it does
 * not, this code kills it, rolls the program file back, and starts the previous version with a
 * flag in its environment; TakeRolledBack later reads that flag and removes it. Both starts use
 * the same arguments, so either copy gets the same settings folder and the -after-update flag.
 */
#include "main/handover.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "app/guard.h"
#include "base/http_client.h"
#include "platform/child_program.h"
#include "platform/process.h"
#include "update/program_file.h"

namespace kv::startup {
namespace {

using namespace std::chrono_literals;

// At a 250 ms interval, the default 45-second wait allows at most 180 checks.
constexpr auto kLookEvery = 250ms;

// Whether a copy that knows this settings folder's token answers the
// dashboard's state on `port`.
bool Serving(int64_t port, const std::string& token) {
  const http::Client client;
  auto state = client.Do(Context::Background(),
                         {.url = fmt::format("http://127.0.0.1:{}/api/state", port),
                          .headers = {{"Cookie", std::string(app::kCookieName) + "=" + token}},
                          .timeout = 1s,
                          .max_reply = 8 << 20});
  // Only a 200 counts; any other status, a refused connection or a timeout means not serving yet.
  return state.ok() && state->status == 200;
}

std::vector<std::string> ArgsFor(const HandOverSetup& setup) {
  return {setup.program, "-config", setup.config_dir, "-after-update"};
}

}  // namespace

int HandOverToNewVersion(const HandOverSetup& setup) {
  auto started = platform::ChildProgram::Start(ArgsFor(setup));
  if (started) {
    const auto deadline = std::chrono::steady_clock::now() + setup.wait;
    // Wait(0ms) stops the loop as soon as the child has exited, so a new version that dies goes
    // straight to rollback.
    while (std::chrono::steady_clock::now() < deadline && !started->Wait(0ms)) {
      if (Serving(setup.port, setup.token)) return 0;
      std::this_thread::sleep_for(kLookEvery);
    }
    // Kills the new version, so that it is not still running when the previous one starts.
    started->Kill();
  }
  // The message gives the start error if the child never started, and the timeout otherwise.
  std::fprintf(stderr, "The new version did not start: %s\n",
               started ? "it did not serve the dashboard in time" : started.error().Text().c_str());
  if (auto back = update::RollBack(setup.program); !back) {
    std::fprintf(stderr, "%s\n", back.error().Text().c_str());
    return 1;
  }
  // The flag goes only into the child's environment; the child is not waited for, and this process
  // returns 0 once it has started.
  auto previous = platform::ChildProgram::Start(ArgsFor(setup), {std::string(kRolledBackVariable) + "=1"});
  if (!previous) {
    std::fprintf(stderr, "Couldn't start Wayloom Companion again: %s\n", previous.error().Text().c_str());
    return 1;
  }
  return 0;
}

bool TakeRolledBack() {
  // Only whether the variable is present counts, not its value, and it is read before being unset.
  const bool set = std::getenv(kRolledBackVariable) != nullptr;
  platform::UnsetEnvironmentVariable(kRolledBackVariable);
  return set;
}

}  // namespace kv::startup
