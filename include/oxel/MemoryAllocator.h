/*
 * Abstract sources of memory: byte-sized requests, blocks of one fixed size, and large blocks
 * requested by count. Fixed-size allocators come from a heap creator and can be used wherever the
 * general interface is expected. TileHeap stands outside that hierarchy, so its blocks go back
 * through its own free.
 */
#pragma once

#include <cstdint>

#include "oxel/Export.h"

namespace Oxel {

class OXEL_API MemoryAllocatorInterface {
 public:
  virtual ~MemoryAllocatorInterface();
  virtual void* allocate(std::uint32_t bytes) = 0;
  // Takes the address of the caller's pointer, so an implementation can change that variable too.
  virtual void free(void** block) = 0;
  virtual int getGranularity() = 0;
};

// Hands out blocks of one size; allocate ignores its size and returns one block.
class OXEL_API FixedBlockAllocatorInterface : public MemoryAllocatorInterface {
 public:
  ~FixedBlockAllocatorInterface() override;
  virtual int getBlockSize() = 0;
  virtual void* allocateBlock() = 0;
};

class OXEL_API FixedBlockHeapCreatorInterface {
 public:
  virtual ~FixedBlockHeapCreatorInterface();
  virtual FixedBlockAllocatorInterface* createHeap(std::uint32_t blockSize,
                                                   std::uint32_t initialBytes, int maxBlocks) = 0;
  // Not pure, so a creator may implement createHeap alone; there is no block limit to pass here.
  virtual FixedBlockAllocatorInterface* createGrowableHeap(std::uint32_t blockSize,
                                                           std::uint32_t initialBytes);
};

// A budgeted heap of large blocks for tiles and rows.
class OXEL_API TileHeap {
 public:
  virtual ~TileHeap();
  virtual void* allocate(int blocks, int reserved) = 0;
  // Not pure either: a heap may inherit this one, but must supply the other operations.
  virtual void* allocateBlocks(int blocks);
  virtual void* forceAllocate(int blocks) = 0;
  virtual void* lockBlock(void** handle) = 0;
  virtual void unlockBlock(void* block) = 0;
  virtual void free(void** block) = 0;
  virtual int getAvailableBlocks() = 0;
  virtual int getBudgetBlocks() = 0;
  virtual int getBlockBytes() = 0;
};

}  // namespace Oxel
