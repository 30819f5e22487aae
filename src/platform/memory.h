// The allocator's hold on memory: a program that served a burst (many
// connections, a huge file) gives what it freed back to the system instead
// of keeping it for the rest of its life. Safe from any thread.
#pragma once

namespace kv::platform {

// Keeps the number of allocator arenas small: a few threads that each once
// held a lot would otherwise each keep their own free memory.
void LimitAllocatorArenas();

// Returns freed memory the allocator still holds to the system. Takes a few
// milliseconds; call it after a burst, not on every request.
void ReleaseFreeMemory();

}  // namespace kv::platform
