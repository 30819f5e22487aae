#include "luav/arena.h"

#include <algorithm>

#include "platform/large_pages.h"

namespace kv::luav {

namespace {
// Blocks grow geometrically up to this size; a request larger than a quarter
// of it gets a block of its own so the current block's tail is not wasted.
constexpr size_t kMaxBlockSize = 4 * 1024 * 1024;
}  // namespace

void Arena::BlockFree::operator()(char* block) const {
  if (size != 0) {
    platform::LargePagesFree(block, size);
  } else {
    delete[] block;
  }
}

char* Arena::NewBlock(size_t size) {
  // Big blocks come from large pages when the system has them: a large
  // document fills them at once, and page faults are much of its cost.
  if (size >= platform::kLargePageSize) {
    if (void* block = platform::LargePagesAllocate(size)) {
      blocks_.emplace_back(static_cast<char*>(block), BlockFree{size});
      usage_ += size;
      return blocks_.back().get();
    }
  }
  blocks_.emplace_back(new char[size], BlockFree{});
  usage_ += size;
  return blocks_.back().get();
}

void* Arena::AllocateSlow(size_t size) {
  if (size > kMaxBlockSize / 4) return NewBlock(size);
  size_t block_size = next_block_size_;
  while (block_size < size) block_size *= 2;
  next_block_size_ = std::min(block_size * 2, kMaxBlockSize);
  next_ = NewBlock(block_size);
  limit_ = next_ + block_size;
  void* result = next_;
  next_ += size;
  return result;
}

}  // namespace kv::luav
