/*
 * Chooses the pool type by block size and hands the caller a new pool.
 */
#include "runtime/DefaultFixedBlockHeapCreator.h"

#include <new>

#include "runtime/DefaultFixedLargeBlockAllocator.h"
#include "runtime/DefaultFixedSmallBlockAllocator.h"

DefaultFixedBlockHeapCreator::~DefaultFixedBlockHeapCreator() = default;

Oxel::FixedBlockAllocatorInterface* DefaultFixedBlockHeapCreator::createHeap(
    std::uint32_t blockSize, std::uint32_t initialBytes, int maxBlocks) {
  // The upper limit keeps the size within the signed 32-bit field of the large pool.
  if (blockSize == 0 || blockSize > 0x7FFFFFFFu) return nullptr;
  if (blockSize < kLargeBlockThreshold)
    return new (std::nothrow) DefaultFixedSmallBlockAllocator(static_cast<std::uint8_t>(blockSize));
  // The product needs 64 bits: 20 blocks of 0x7FFFFFFF bytes overflow 32.
  const std::uint64_t initial =
      initialBytes < blockSize ? std::uint64_t{blockSize} * 20 : std::uint64_t{initialBytes};
  return new (std::nothrow) DefaultFixedLargeBlockAllocator(blockSize, initial, maxBlocks);
}
