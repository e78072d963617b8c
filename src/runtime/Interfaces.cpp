// Out-of-line destructors and defaults of the run-time interfaces, so that
// their type identity lives in this module.
#include "oxel/Locks.h"
#include "oxel/MemoryAllocator.h"
#include "oxel/RunTimeInterface.h"

namespace Oxel {

RunTimeInterface::~RunTimeInterface() = default;
MutexLock::~MutexLock() = default;
ReadManyWriteOneLock::~ReadManyWriteOneLock() = default;
Event::~Event() = default;
MemoryAllocatorInterface::~MemoryAllocatorInterface() = default;
FixedBlockAllocatorInterface::~FixedBlockAllocatorInterface() = default;
FixedBlockHeapCreatorInterface::~FixedBlockHeapCreatorInterface() = default;
TileHeap::~TileHeap() = default;

FixedBlockAllocatorInterface* FixedBlockHeapCreatorInterface::createGrowableHeap(
    std::uint32_t blockSize, std::uint32_t initialBytes) {
  return createHeap(blockSize, initialBytes, 0);
}

void* TileHeap::allocateBlocks(int blocks) { return allocate(blocks, -1); }

}  // namespace Oxel
