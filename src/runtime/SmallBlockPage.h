#pragma once

#include <cstdint>

#include "runtime/WinMutexLock.h"

// One page of a small-block pool: blocks lie back to back from the start of a
// 16-byte aligned data area of 8183 bytes, free bytes hold 0xAA, and which
// blocks are in use is kept in a bit set apart from their contents.
class SmallBlockPage {
 public:
  static constexpr int kDataBytes = 8183;
  static constexpr unsigned char kFreeFill = 0xAA;

  // blockSize from 1 to 255.
  explicit SmallBlockPage(std::uint8_t blockSize);
  SmallBlockPage(const SmallBlockPage&) = delete;
  SmallBlockPage& operator=(const SmallBlockPage&) = delete;

  // The first free block in address order (block 0 when the page is empty),
  // its first byte set to 0; null when the page is full.
  void* allocate();
  // Whether the address lies in this page's data area.
  bool contains(const void* block) const;
  // Gives the block back (filled with 0xAA); false, changing nothing, for an
  // address that is not the start of a block in use.
  bool free(void* block);

  std::uint16_t usedCount() const { return usedCount_; }
  std::uint16_t capacity() const { return capacity_; }

  SmallBlockPage* next = nullptr;

 private:
  bool isUsed(int index) const { return (used_[index / 8] >> (index % 8)) & 1u; }
  void setUsed(int index, bool value);

  std::uint16_t usedCount_ = 0;
  std::uint16_t capacity_;
  std::uint8_t blockSize_;
  alignas(16) unsigned char data_[kDataBytes];
  unsigned char used_[(kDataBytes + 7) / 8] = {};
  WinMutexLock lock_;
};
