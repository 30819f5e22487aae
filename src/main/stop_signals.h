// StopSignals: ends the program's run context when the system asks the
// program to stop (SIGINT or SIGTERM on Linux; Ctrl+C, closing the console,
// logging off or shutting down on Windows). Made once by start-up, before
// any other thread starts; lives until start-up returns.
#pragma once

#include <thread>

#include "base/context.h"

namespace kv::startup {

class StopSignals {
 public:
  explicit StopSignals(Context ctx);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  std::jthread thread_;
};

}  // namespace kv::startup
