/*
 * Tests a pool that hands out blocks of one fixed size from pages, opening a page when the others
 * are full and deleting it when its last block is freed. pageCount() serves as the witness
 * throughout: it shows when a page opens, whether a bad free was counted, and that nothing is left
 * in use at the end. The block contents are checked too, because the pool must not take them for
 * its own records.
 */
#include "runtime/DefaultFixedSmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "runtime/SmallBlockPage.h"
#include "runtime/Watchdog.h"

namespace {

TEST(SmallBlockAllocator, PageCapacityIs8183OverTheBlockSize) {
  for (int size : {1, 16, 40, 100, 255}) {
    SCOPED_TRACE(size);
    DefaultFixedSmallBlockAllocator pool(static_cast<std::uint8_t>(size));
    // The division rounds down: 511 blocks of 16 bytes, 204 of 40, 81 of 100 and 32 of 255.
    const int capacity = 8183 / size;
    std::vector<void*> blocks;
    for (int i = 0; i < capacity; ++i) blocks.push_back(pool.allocateBlock());
    EXPECT_EQ(pool.pageCount(), 1);
    // Back to back from a 16-byte aligned start.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[0]) % 16, 0u);
    // For size 40 the last of the 204 blocks starts 40 * 203 = 8120 bytes after the first.
    EXPECT_EQ(static_cast<char*>(blocks.back()) - static_cast<char*>(blocks[0]),
              static_cast<std::ptrdiff_t>(size) * (capacity - 1));
    void* spill = pool.allocateBlock();  // opens a second page
    EXPECT_EQ(pool.pageCount(), 2);
    pool.free(&spill);
    EXPECT_EQ(pool.pageCount(), 1);  // emptied page deleted
    for (void* b : blocks) pool.free(&b);
    EXPECT_EQ(pool.pageCount(), 0);
  }
}

TEST(SmallBlockAllocator, UseIsKeptApartFromContents) {
  DefaultFixedSmallBlockAllocator pool(40);
  auto* a = static_cast<unsigned char*>(pool.allocateBlock());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 0);                      // first byte cleared
  EXPECT_EQ(a[1], SmallBlockPage::kFreeFill);  // the rest as the page left it
  std::memset(a, 0xAA, 40);  // looks free, is not
  auto* b = static_cast<unsigned char*>(pool.allocateBlock());
  EXPECT_NE(a, b);
  void* handle = a;
  pool.free(&handle);
  EXPECT_EQ(handle, a);  // this allocator leaves the caller's pointer alone
  // Freeing writes nothing into the block. Reading it here is valid because b is still in use and
  // keeps the page alive.
  for (int i = 0; i < 40; ++i) ASSERT_EQ(a[i], 0xAA);
  EXPECT_EQ(pool.allocateBlock(), a);  // first free block in address order
}

TEST(SmallBlockAllocator, BadFreesAreIgnored) {
  DefaultFixedSmallBlockAllocator pool(40);
  void* a = pool.allocateBlock();
  void* b = pool.allocateBlock();
  void* inside = static_cast<char*>(b) + 1;
  int outside = 0;
  void* foreign = &outside;
  void* none = nullptr;
  pool.free(&a);
  // The handle still holds the old address, since free does not null it, so this really passes the
  // same block twice.
  pool.free(&a);        // double free
  pool.free(&inside);   // not on a block boundary
  pool.free(&foreign);  // not from this pool
  pool.free(&none);
  pool.free(nullptr);
  // b is still counted: the page lives until b goes.
  EXPECT_EQ(pool.pageCount(), 1);
  static_cast<char*>(b)[39] = 1;
  pool.free(&b);
  EXPECT_EQ(pool.pageCount(), 0);
}

TEST(SmallBlockAllocator, AllocateServesOnlySizesThatFit) {
  DefaultFixedSmallBlockAllocator pool(24);
  EXPECT_EQ(pool.getBlockSize(), 24);
  EXPECT_EQ(pool.getGranularity(), 24);
  void* fits = pool.allocate(24);
  EXPECT_NE(fits, nullptr);
  EXPECT_EQ(pool.allocate(25), nullptr);
  pool.free(&fits);
}

TEST(SmallBlockAllocator, ManyBlocksStayDistinctAcrossPages) {
  DefaultFixedSmallBlockAllocator pool(32);
  std::vector<void*> blocks;
  std::set<void*> distinct;
  for (int i = 0; i < 1000; ++i) {
    blocks.push_back(pool.allocateBlock());
    std::memset(blocks.back(), i & 0xFF, 32);
    distinct.insert(blocks.back());
  }
  EXPECT_EQ(distinct.size(), 1000u);
  // A page holds 8183 / 32 = 255 blocks, so 1000 blocks fill three pages (765) and put 235 in a
  // fourth; 1255 / 255 rounds down to the same 4.
  EXPECT_EQ(pool.pageCount(), (1000 + 255) / 255);
  // Freeing every other block leaves all pages partly used, so the blocks checked in the second
  // loop have freed neighbours on both sides.
  for (std::size_t i = 0; i < blocks.size(); i += 2) pool.free(&blocks[i]);
  for (std::size_t i = 1; i < blocks.size(); i += 2) {
    ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[31], i & 0xFF);  // neighbours untouched
    pool.free(&blocks[i]);
  }
  EXPECT_EQ(pool.pageCount(), 0);
}

}  // namespace

namespace {

TEST(SmallBlockAllocator, ThreadsSharingAPoolLeaveNothingInUse) {
  underWatchdog([] {
    DefaultFixedSmallBlockAllocator pool(48);
    std::atomic<bool> corrupted{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&, t] {
        std::vector<unsigned char*> held;
        for (int round = 0; round < 3000; ++round) {
          auto* b = static_cast<unsigned char*>(pool.allocateBlock());
          if (!b) {
            corrupted = true;
            return;
          }
          // Each thread fills its blocks with its own number, 1 to 4, so a block handed to two
          // threads at once shows a wrong first or last byte when it is freed.
          std::memset(b, t + 1, 48);
          held.push_back(b);
          // Free in bursts so pages empty and are deleted while others allocate.
          if (held.size() > 300 || round % 97 == 0) {
            for (unsigned char* h : held) {
              if (h[0] != t + 1 || h[47] != t + 1) corrupted = true;
              void* p = h;
              pool.free(&p);
            }
            held.clear();
          }
        }
        // The last burst comes at round 2910, which leaves the 89 blocks of rounds 2911 to 2999;
        // the page count could not reach zero without this loop.
        for (unsigned char* h : held) {
          void* p = h;
          pool.free(&p);
        }
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_FALSE(corrupted.load());
    EXPECT_EQ(pool.pageCount(), 0);
  });
}

}  // namespace
