// The hand-over to a new version after an update. This copy has already
// shut down in order (server stopped, port released, settings written); it
// starts the updated program in its place and watches it come up. A new
// version that is not serving the dashboard in time is stopped, the
// previous version is put back from P + ".old" and started instead, and
// told why, so that its dashboard can say so. Runs once, on the main
// thread, at the very end of the process.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kv::startup {

struct HandOverSetup {
  std::string program;     // the updated program file
  std::string config_dir;  // handed to the new copy with -config
  int64_t port = 0;        // where the new copy serves the dashboard
  std::string token;       // the dashboard's token, to ask it
  std::chrono::milliseconds wait{45000};  // how long it may take to serve
};

// Returns this process's exit code.
int HandOverToNewVersion(const HandOverSetup& setup);

// Set for the previous version started again after its update failed.
inline constexpr char kRolledBackVariable[] = "KV_UPDATE_ROLLED_BACK";
// What its dashboard then says.
inline constexpr char kRolledBackReason[] = "the new version didn't start, so the previous one was put back";
// Whether this copy was started so; the variable is taken out of the
// environment, so that nothing this copy starts sees it.
bool TakeRolledBack();

}  // namespace kv::startup
