#include "platform/large_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kv::platform {
namespace {

size_t RoundUp(size_t size) { return (size + kLargePageSize - 1) & ~(kLargePageSize - 1); }

}  // namespace

void* LargePagesAllocate(size_t size) {
  size = RoundUp(size);
  // Map one large page more than needed and trim both ends, so the block
  // starts on a large-page boundary, as huge pages require.
  const size_t mapped = size + kLargePageSize;
  void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kLargePageSize - 1) & ~(uintptr_t{kLargePageSize} - 1);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + mapped;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* block = reinterpret_cast<void*>(aligned);
  ::madvise(block, size, MADV_HUGEPAGE);
  return block;
}

void LargePagesFree(void* block, size_t size) {
  if (block != nullptr) ::munmap(block, RoundUp(size));
}

}  // namespace kv::platform
