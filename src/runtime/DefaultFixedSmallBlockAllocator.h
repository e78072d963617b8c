#pragma once

#include <cstdint>

#include "oxel/MemoryAllocator.h"
#include "runtime/WinMutexLock.h"

class SmallBlockPage;

// Pools of blocks under 256 bytes, carved from pages of 8183 bytes that hold
// 8183 / blockSize blocks each with no per-block header. A page is made when
// all are full and deleted when its last block is freed. Blocks start at the
// page's 16-byte aligned data area and follow at the block size, so users
// pass sizes rounded to the alignment they need.
class DefaultFixedSmallBlockAllocator : public Oxel::FixedBlockAllocatorInterface {
 public:
  // blockSize from 1 to 255.
  explicit DefaultFixedSmallBlockAllocator(std::uint8_t blockSize);
  ~DefaultFixedSmallBlockAllocator() override;  // deletes every page

  // One block; null when more bytes are asked than a block holds.
  void* allocate(std::uint32_t bytes) override;
  // Returns the block to its page and leaves the caller's pointer as it was.
  // An address that is not a block in use is ignored.
  void free(void** block) override;
  int getGranularity() override;  // the block size
  int getBlockSize() override;
  void* allocateBlock() override;

  int pageCount();

 private:
  std::int32_t blockSize_;
  SmallBlockPage* firstPage_ = nullptr;
  WinMutexLock lock_;
};
