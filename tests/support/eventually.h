// Eventually: waits for a condition that another process or thread brings
// about, asking again every `every` until `limit`. Test code only.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kv::testing {

inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit,
                       std::chrono::milliseconds every = std::chrono::milliseconds(100)) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(every);
  }
  return done();
}

}  // namespace kv::testing
