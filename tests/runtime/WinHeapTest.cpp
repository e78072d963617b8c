/*
 * Exercises a heap that hands out memory in fixed-size blocks under a block budget. Ordinary
 * allocation stops at the budget, forced allocation may pass it, and both stop when the allocation
 * table is full or the heap is retired. Freeing takes the address of the caller's pointer and
 * nulls it when the block belongs to the heap. Further tests cover the automatic budget, use from
 * several threads and a retired heap's self-deletion.
 */
#include "runtime/WinHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "runtime/MemoryStatus.h"
#include "runtime/Watchdog.h"

namespace {

// Sixty-four bits are needed: the largest figure below, 64 * 1024 * GiB, is 2 to the power 46.
constexpr std::uint64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024;

TEST(WinHeap, BudgetIsExactAndForceAllocateMayExceedIt) {
  WinHeap heap(16, 100);
  EXPECT_EQ(heap.getBudgetBlocks(), 100);
  EXPECT_EQ(heap.getBlockBytes(), 16384);
  void* a = heap.allocate(60, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(heap.allocateBlocks(41), nullptr);  // one block more than is left
  void* b = heap.allocateBlocks(40);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heap.getAvailableBlocks(), 0);
  void* c = heap.forceAllocate(5);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(heap.getUsedBlocks(), 105);
  EXPECT_EQ(heap.getAvailableBlocks(), 0);  // clamped, not negative
  heap.free(&c);
  EXPECT_EQ(c, nullptr);
  heap.free(&a);
  EXPECT_EQ(heap.getAvailableBlocks(), 60);
  heap.free(&b);
  EXPECT_EQ(heap.getAvailableBlocks(), 100);
  EXPECT_EQ(heap.getAllocationCount(), 0);
}

TEST(WinHeap, BlocksAreZeroFilledPageAlignedAndWritable) {
  WinHeap heap(16, 8);
  auto* block = static_cast<unsigned char*>(heap.allocate(2, 0));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 4096, 0u);
  for (std::size_t i = 0; i < 2 * 16384; ++i) ASSERT_EQ(block[i], 0);
  std::memset(block, 0x5C, 2 * 16384);
  // Freeing nulls the pointer it is given, so a copy is freed and the address stays available for
  // the last check.
  void* handle = block;
  EXPECT_EQ(heap.lockBlock(&handle), block);
  heap.unlockBlock(block);
  EXPECT_TRUE(heap.holds(block));
  heap.free(&handle);
  EXPECT_FALSE(heap.holds(block));
}

// The budget of 10000 blocks is far above 512, so the refusals here come from the table and not
// from the budget. Freeing one entry makes room for exactly one more allocation.
TEST(WinHeap, TableHoldsAt512LiveAllocations) {
  WinHeap heap(1, 10000);
  std::vector<void*> blocks;
  for (int i = 0; i < WinHeap::kTableEntries; ++i) {
    blocks.push_back(heap.allocate(1, 0));
    ASSERT_NE(blocks.back(), nullptr);
  }
  EXPECT_EQ(heap.allocate(1, 0), nullptr);
  EXPECT_EQ(heap.forceAllocate(1), nullptr);  // the table limit holds for it too
  heap.free(&blocks[7]);
  blocks[7] = heap.allocate(1, 0);
  EXPECT_NE(blocks[7], nullptr);
  for (void*& b : blocks) heap.free(&b);
  EXPECT_EQ(heap.getUsedBlocks(), 0);
}

TEST(WinHeap, BadRequestsChangeNothing) {
  WinHeap heap(16, 10);
  EXPECT_EQ(heap.allocate(0, 0), nullptr);
  EXPECT_EQ(heap.allocate(-3, 0), nullptr);
  EXPECT_EQ(heap.forceAllocate(0), nullptr);
  int outside = 0;
  void* foreign = &outside;
  heap.free(&foreign);
  // A pointer the heap does not own is left as it was, unlike an owned one, which becomes null.
  EXPECT_EQ(foreign, &outside);
  heap.free(nullptr);
  EXPECT_EQ(heap.getAvailableBlocks(), 10);
  EXPECT_EQ(heap.getAllocationCount(), 0);
}

// The expected budget is the smaller of 30% of physical and half of virtual memory, counted in KiB
// and divided by the block size. For 8 GiB physical, 30% is 2516582 KiB, or 157286 blocks of 16
// KiB. For 64 MiB virtual, half is 32768 KiB, or 2048 blocks. The KiB figure is capped at 32 bits,
// and with 1 KiB blocks the result is capped again to fit a signed int.
TEST(WinHeap, AutomaticBudgetTakesTheSmallerAmountAndSaturates) {
  const struct {
    const char* name;
    int blockKiB;
    std::uint64_t availableVirtual, totalPhysical;
    std::int32_t expected;
  } cases[] = {
      {"physical decides", 16, MemoryStatus::kUnlimited, 8 * GiB,
       static_cast<std::int32_t>(static_cast<std::uint32_t>(8 * MiB * 0.3) / 16)},
      {"virtual decides", 16, 64 * MiB, 8 * GiB, 2048},
      {"odd virtual rounds down", 16, 64 * MiB + 1023, 8 * GiB, 2048},
      {"huge figures saturate, never wrap", 16, MemoryStatus::kUnlimited, 64 * 1024 * GiB,
       static_cast<std::int32_t>(0xFFFFFFFFu / 16)},
      {"budget fits an int", 1, MemoryStatus::kUnlimited, 64 * 1024 * GiB, 0x7FFFFFFF},
      {"no memory", 16, 0, 8 * GiB, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WinHeap::automaticBudget(c.blockKiB, c.availableVirtual, c.totalPhysical),
              c.expected);
  }
}

TEST(WinHeap, AutomaticBudgetOnThisMachineIsSane) {
  // A budget of 0 asks the heap to work out its own from the machine's memory.
  WinHeap heap(16, 0);
  const MemoryStatus status = MemoryStatus::read();
  EXPECT_GT(heap.getBudgetBlocks(), 0);
  EXPECT_LE(static_cast<std::uint64_t>(heap.getBudgetBlocks()) * 16 * KiB,
            static_cast<std::uint64_t>(status.totalPhysical * 0.3) + 16 * KiB);
}

TEST(WinHeap, ConcurrentAllocationsNeverExceedTheBudget) {
  underWatchdog([] {
    WinHeap heap(4, 64);
    std::atomic<bool> overBudget{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        std::vector<void*> held;
        for (int round = 0; round < 2000; ++round) {
          // Sizes run from 1 to 5 blocks, shifted per thread: round 3 in thread 2 asks for 1. A
          // refused request is simply not kept.
          if (void* b = heap.allocate(1 + (round + t) % 5, 0)) held.push_back(b);
          if (heap.getUsedBlocks() > 64) overBudget = true;
          if (held.size() > 4 || round % 3 == 0) {
            for (void*& b : held) heap.free(&b);
            held.clear();
          }
        }
        // The last round, 1999, is not a multiple of 3, so its block is still held here and must
        // go before the final counts.
        for (void*& b : held) heap.free(&b);
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(overBudget.load());
    EXPECT_EQ(heap.getUsedBlocks(), 0);
    EXPECT_EQ(heap.getAllocationCount(), 0);
  });
}

TEST(WinHeap, RetiredHeapRefusesAllocationsAndGoesWithItsLastBlock) {
  // Must come from new, because the heap deletes itself; after the last free only the caller's
  // pointer may be looked at, not the heap.
  auto* heap = new WinHeap(16, 10);
  void* a = heap->allocate(1, 0);
  void* b = heap->allocate(1, 0);
  heap->retire();
  EXPECT_EQ(heap->allocate(1, 0), nullptr);
  EXPECT_EQ(heap->forceAllocate(1), nullptr);
  heap->free(&a);
  EXPECT_EQ(a, nullptr);
  heap->free(&b);  // the last block: the heap deletes itself (checked by the leak checker)
  EXPECT_EQ(b, nullptr);

  retireTileHeap(new WinHeap(16, 10));  // an empty heap goes at once
}

}  // namespace
