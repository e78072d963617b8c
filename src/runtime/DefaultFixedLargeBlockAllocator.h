#pragma once

#include <cstdint>

#include "oxel/MemoryAllocator.h"
#include "runtime/PrivateHeap.h"
#include "runtime/WinMutexLock.h"

// Pools of blocks of 256 bytes or more, each pool a private heap of its own.
class DefaultFixedLargeBlockAllocator : public Oxel::FixedBlockAllocatorInterface {
 public:
  // maxBlocks 0 lets the pool grow without bound.
  DefaultFixedLargeBlockAllocator(std::uint32_t blockSize, std::uint64_t initialBytes,
                                  int maxBlocks);
  ~DefaultFixedLargeBlockAllocator() override;

  // One block; null when more bytes are asked than a block holds.
  void* allocate(std::uint32_t bytes) override;
  // Returns the block to the pool and nulls the caller's pointer; a pointer
  // that is not a block of this pool in use is ignored.
  void free(void** block) override;
  int getGranularity() override;  // the block size
  int getBlockSize() override;
  void* allocateBlock() override;

  std::int64_t bytesInUse() const { return bytesInUse_; }

 private:
  PrivateHeap heap_;
  std::int32_t blockSize_;
  std::int64_t bytesInUse_ = 0;
  std::int32_t maxBlocks_;
  WinMutexLock lock_;
};
