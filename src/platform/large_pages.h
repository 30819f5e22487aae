// Large memory blocks for arenas that fill quickly: taken straight from the
// system and backed by huge pages where it offers them, so that filling a
// block costs a few page faults instead of hundreds. Safe from any thread.
#pragma once

#include <cstddef>

namespace kv::platform {

// The size from which LargePagesAllocate is worth calling.
inline constexpr size_t kLargePageSize = 2u << 20;

// `size` bytes (rounded up to whole large pages), or nullptr.
void* LargePagesAllocate(size_t size);
// Returns a block from LargePagesAllocate with the same `size`.
void LargePagesFree(void* block, size_t size);

}  // namespace kv::platform
