#include "luav/arena.h"

#include <algorithm>

namespace kv::luav {

namespace {
// Blocks grow geometrically up to this size; a request larger than a quarter
// of it gets a block of its own so the current block's tail is not wasted.
constexpr size_t kMaxBlockSize = 4 * 1024 * 1024;
}  // namespace

void* Arena::AllocateSlow(size_t size) {
  if (size > kMaxBlockSize / 4) {
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    usage_ += size;
    return blocks_.back().get();
  }
  size_t block_size = next_block_size_;
  while (block_size < size) block_size *= 2;
  next_block_size_ = std::min(block_size * 2, kMaxBlockSize);
  blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size));
  usage_ += block_size;
  next_ = blocks_.back().get();
  limit_ = next_ + block_size;
  void* result = next_;
  next_ += size;
  return result;
}

}  // namespace kv::luav
