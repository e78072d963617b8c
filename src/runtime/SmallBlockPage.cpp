/*
 * Hands out fixed-size blocks from one inline array, with a bitmap marking those in use.
 * Allocation takes the lowest free index and free checks the pointer against the bitmap, both
 * under the page's lock.
 */
#include "runtime/SmallBlockPage.h"

#include <cstring>
#include <mutex>

// The block size must not be 0, since it divides here. Bytes left over after the last whole block
// are never handed out.
SmallBlockPage::SmallBlockPage(std::uint8_t blockSize)
    : capacity_(static_cast<std::uint16_t>(kDataBytes / blockSize)), blockSize_(blockSize) {
  std::memset(data_, kFreeFill, sizeof data_);
}

// Index 10 is bit 2 of byte 1. Callers hold the lock, because neighbouring blocks share a byte.
void SmallBlockPage::setUsed(int index, bool value) {
  const auto bit = static_cast<unsigned char>(1u << (index % 8));
  if (value)
    used_[index / 8] = static_cast<unsigned char>(used_[index / 8] | bit);
  else
    used_[index / 8] = static_cast<unsigned char>(used_[index / 8] & ~bit);
}

void* SmallBlockPage::allocate() {
  std::lock_guard<WinMutexLock> guard(lock_);
  if (usedCount_ >= capacity_) return nullptr;
  int index = 0;
  if (usedCount_ > 0) {
    while (index < capacity_ && isUsed(index)) ++index;
    if (index == capacity_) return nullptr;
  }
  setUsed(index, true);
  ++usedCount_;
  unsigned char* block = data_ + index * blockSize_;
  // Only the first byte is cleared; the others are left as they were.
  block[0] = 0;
  return block;
}

bool SmallBlockPage::contains(const void* block) const {
  const auto* p = static_cast<const unsigned char*>(block);
  return p >= data_ && p < data_ + kDataBytes;
}

bool SmallBlockPage::free(void* block) {
  std::lock_guard<WinMutexLock> guard(lock_);
  if (!contains(block)) return false;
  const auto offset = static_cast<int>(static_cast<unsigned char*>(block) - data_);
  if (offset % blockSize_ != 0) return false;
  const int index = offset / blockSize_;
  // The capacity test catches pointers into the leftover tail, which contains() accepts.
  if (index >= capacity_ || !isUsed(index)) return false;
  std::memset(block, kFreeFill, blockSize_);
  setUsed(index, false);
  --usedCount_;
  return true;
}
