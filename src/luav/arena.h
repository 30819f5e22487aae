// Arena: bump storage for the nodes and decoded texts of one parsed document.
// Owned by a Document; everything it hands out lives as long as the arena and
// never moves. Not safe for concurrent use; a finished arena is only read.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace kv::luav {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&&) = default;
  Arena& operator=(Arena&&) = default;

  // `size` bytes aligned for any of the node types (8 bytes). The memory is
  // uninitialised.
  void* Allocate(size_t size) {
    size = (size + 7) & ~size_t{7};
    if (size > static_cast<size_t>(limit_ - next_)) return AllocateSlow(size);
    void* result = next_;
    next_ += size;
    return result;
  }

  template <class T>
  T* AllocateArray(size_t count) {
    return static_cast<T*>(Allocate(sizeof(T) * count));
  }

  // Bytes obtained from the system so far.
  size_t MemoryUsage() const { return usage_; }

 private:
  void* AllocateSlow(size_t size);

  char* next_ = nullptr;
  char* limit_ = nullptr;
  size_t next_block_size_ = 16 * 1024;
  size_t usage_ = 0;
  // Frees a block from the system's large pages or from the heap.
  struct BlockFree {
    size_t size = 0;  // non-zero for large-page blocks
    void operator()(char* block) const;
  };
  char* NewBlock(size_t size);
  std::vector<std::unique_ptr<char[], BlockFree>> blocks_;
};

}  // namespace kv::luav
