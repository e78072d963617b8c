#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "oxel/MemoryAllocator.h"

// The budgeted tile heap: allocations of whole blocks of blockKiB KiB each,
// committed from virtual memory, at most 512 live at once, under a budget of
// blocks. A heap that is replaced can be retired: it refuses new allocations,
// keeps serving frees of its blocks and deletes itself when the last one is
// freed.
class WinHeap : public Oxel::TileHeap {
 public:
  static constexpr int kTableEntries = 512;

  // blockKiB > 0 and blockCount >= 0; blockCount 0 selects the automatic budget.
  WinHeap(int blockKiB, int blockCount);
  ~WinHeap() override;  // releases the blocks still committed
  WinHeap(const WinHeap&) = delete;
  WinHeap& operator=(const WinHeap&) = delete;

  // Null when the budget or the table is exhausted, the heap is retired or the
  // commit fails; a failed commit uses neither budget nor a table entry.
  void* allocate(int blocks, int reserved) override;
  // Like allocate without the budget test.
  void* forceAllocate(int blocks) override;
  void* lockBlock(void** handle) override;  // the handle's address: blocks never move
  void unlockBlock(void* block) override;   // nothing
  // Releases a block of this heap and nulls the caller's pointer; an unknown
  // address changes nothing.
  void free(void** block) override;
  int getAvailableBlocks() override;  // budget - used, at least 0
  int getBudgetBlocks() override;
  int getBlockBytes() override;

  // Whether the block was made by this heap and is still live.
  bool holds(const void* block);
  // Refuses allocations from now on; the heap deletes itself once no block of
  // it is live (at once when none is). The caller must not use it afterwards
  // except to free its blocks.
  void retire();

  int getUsedBlocks() const { return usedBlocks_.load(std::memory_order_relaxed); }
  int getAllocationCount() const { return allocationCount_.load(std::memory_order_relaxed); }

  // The automatic budget: the smaller of half the available virtual memory and
  // three tenths of the physical memory, in KiB saturated at 32 bits, divided
  // by blockKiB.
  static std::int32_t automaticBudget(int blockKiB, std::uint64_t availableVirtualBytes,
                                      std::uint64_t totalPhysicalBytes);

 private:
  struct Entry {
    std::int32_t blocks = 0;
    void* address = nullptr;
  };
  void* take(int blocks, bool withinBudget);
  std::size_t bytesFor(std::int32_t blocks) const;

  std::atomic<std::int32_t> usedBlocks_{0};
  std::mutex mutex_;
  std::int32_t blockKiB_;
  std::int32_t budgetBlocks_;
  std::atomic<std::int32_t> allocationCount_{0};
  Entry table_[kTableEntries];
  bool retired_ = false;
};

// Retires a tile heap that the run-time layer made, or deletes any other.
void retireTileHeap(Oxel::TileHeap* heap);
