#pragma once

#include "oxel/MemoryAllocator.h"

// Makes fixed-block pools: small-block pages under 256 bytes, private heaps
// from 256 bytes on.
class DefaultFixedBlockHeapCreator : public Oxel::FixedBlockHeapCreatorInterface {
 public:
  static constexpr std::uint32_t kLargeBlockThreshold = 256;

  ~DefaultFixedBlockHeapCreator() override;
  // Null for block size 0 or above 0x7FFFFFFF, or when memory is short. For large blocks the heap
  // starts with initialBytes, or 20 blocks when initialBytes is below one
  // block; maxBlocks 0 makes it growable. Small pools ignore both.
  Oxel::FixedBlockAllocatorInterface* createHeap(std::uint32_t blockSize,
                                                 std::uint32_t initialBytes,
                                                 int maxBlocks) override;
};
