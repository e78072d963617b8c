/*
 * Serves fixed-size blocks from a private heap and keeps a count of the bytes handed out. Requests
 * pass a size check and then share one path, allocateBlock. The lock covers each heap call
 * together with its counter update, so the two agree once the lock is released.
 */
#include "runtime/DefaultFixedLargeBlockAllocator.h"

#include <mutex>

namespace {

// Zero stands for no limit, and a negative maxBlocks counts as zero. Widening before the
// multiplication keeps large products from wrapping.
std::uint64_t maximumBytes(std::uint32_t blockSize, int maxBlocks) {
  return maxBlocks > 0 ? static_cast<std::uint64_t>(blockSize) * static_cast<unsigned>(maxBlocks)
                       : 0;
}

}  // namespace

DefaultFixedLargeBlockAllocator::DefaultFixedLargeBlockAllocator(std::uint32_t blockSize,
                                                                 std::uint64_t initialBytes,
                                                                 int maxBlocks)
    : heap_(blockSize, static_cast<std::size_t>(initialBytes), maximumBytes(blockSize, maxBlocks)),
      blockSize_(static_cast<std::int32_t>(blockSize)),
      maxBlocks_(maxBlocks > 0 ? maxBlocks : 0) {}

DefaultFixedLargeBlockAllocator::~DefaultFixedLargeBlockAllocator() = default;

void* DefaultFixedLargeBlockAllocator::allocate(std::uint32_t bytes) {
  if (bytes > static_cast<std::uint32_t>(blockSize_)) return nullptr;
  return allocateBlock();
}

void* DefaultFixedLargeBlockAllocator::allocateBlock() {
  std::lock_guard<WinMutexLock> guard(lock_);
  void* block = heap_.allocate();
  // A whole block is counted even when fewer bytes were asked for.
  if (block) bytesInUse_ += blockSize_;
  return block;
}

void DefaultFixedLargeBlockAllocator::free(void** block) {
  if (!block || !*block) return;
  {
    std::lock_guard<WinMutexLock> guard(lock_);
    // The counter drops only when the heap accepts the block, so a repeated or foreign pointer
    // cannot skew it.
    if (heap_.free(*block)) bytesInUse_ -= blockSize_;
  }
  *block = nullptr;
}

int DefaultFixedLargeBlockAllocator::getGranularity() { return blockSize_; }
int DefaultFixedLargeBlockAllocator::getBlockSize() { return blockSize_; }
