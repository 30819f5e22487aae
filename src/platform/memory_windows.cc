#include <malloc.h>

#include "platform/memory.h"

namespace kv::platform {

// The Windows heap has no arenas per thread to limit.
void LimitAllocatorArenas() {}

void ReleaseFreeMemory() { ::_heapmin(); }

}  // namespace kv::platform
