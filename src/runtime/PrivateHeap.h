#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A private pool of equal-sized blocks carved from malloc'd chunks. The first
// chunk holds about `initialBytes`; later chunks double the pool. A non-zero
// `maximumBytes` bounds the bytes of blocks in use; 0 lets the pool grow.
// Blocks are 16-byte aligned. Destroying the pool frees every block at once.
// Not locked: its owner serialises the calls.
class PrivateHeap {
 public:
  PrivateHeap(std::size_t blockSize, std::size_t initialBytes, std::uint64_t maximumBytes);
  ~PrivateHeap();
  PrivateHeap(const PrivateHeap&) = delete;
  PrivateHeap& operator=(const PrivateHeap&) = delete;

  // Null when the maximum is reached or memory is short.
  void* allocate();
  // False (and nothing changes) for a pointer that is not a block of this
  // pool in use.
  bool free(void* block);

  std::size_t blocksInUse() const { return inUse_; }

 private:
  struct Chunk {
    std::unique_ptr<unsigned char[]> raw;
    unsigned char* base;       // first block, 16-byte aligned
    std::size_t blocks;
    std::vector<bool> used;
  };
  bool grow();

  std::size_t blockSize_;
  std::size_t stride_;
  std::size_t initialBytes_;
  std::uint64_t maximumBytes_;
  std::vector<Chunk> chunks_;
  std::vector<void*> freeBlocks_;  // newest last
  std::size_t totalBlocks_ = 0;
  std::size_t inUse_ = 0;
};
