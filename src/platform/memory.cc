/*
 * glibc tuning: malloc is held to four arenas, and malloc_trim gives freed heap memory back to the
 * system.
 */
#include "platform/memory.h"

#include <malloc.h>

namespace kv::platform {

void LimitAllocatorArenas() { ::mallopt(M_ARENA_MAX, 4); }

void ReleaseFreeMemory() { ::malloc_trim(0); }

}  // namespace kv::platform
