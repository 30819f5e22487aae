#include <windows.h>

#include "platform/large_pages.h"

namespace kv::platform {

// Windows hands out large pages only to accounts with the "lock pages in
// memory" right; plain committed memory serves everyone else just as well.
void* LargePagesAllocate(size_t size) {
  return ::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void LargePagesFree(void* block, size_t /*size*/) {
  if (block != nullptr) ::VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace kv::platform
