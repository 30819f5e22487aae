// Windows file times (FILETIME: 100 ns steps from 1601) as the program's
// clock. Windows builds only; pure functions, safe from any thread.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/time_text.h"

namespace kv {

// `ticks_since_1601` as a SystemTime (from 1970).
SystemTime FromWindowsTicks(int64_t ticks_since_1601);
SystemTime FromFileTime(const FILETIME& time);

}  // namespace kv
