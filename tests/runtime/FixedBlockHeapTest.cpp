/*
 * Checks the pools that hand out blocks of one fixed size, and the creator that picks a pool class
 * by that size. The pool tests allocate blocks, fill or free them, and follow the bytes in use,
 * which must return to zero at the end. They also try the limit on blocks, repeated frees and
 * pointers the pool never gave out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "runtime/DefaultFixedBlockHeapCreator.h"
#include "runtime/DefaultFixedLargeBlockAllocator.h"
#include "runtime/DefaultFixedSmallBlockAllocator.h"

namespace {

TEST(FixedBlockHeapCreator, ChoosesThePoolByBlockSize) {
  DefaultFixedBlockHeapCreator creator;
  // A block size of zero gives no pool at all.
  EXPECT_EQ(creator.createHeap(0, 50, 0), nullptr);
  const struct {
    std::uint32_t blockSize;
    bool small;
  } cases[] = {{1, true}, {255, true}, {256, false}, {4096, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blockSize);
    // The creator passes ownership to its caller, so the pool is held in a smart pointer.
    std::unique_ptr<Oxel::FixedBlockAllocatorInterface> pool(
        creator.createGrowableHeap(c.blockSize, 50));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->getBlockSize(), static_cast<int>(c.blockSize));
    EXPECT_EQ(dynamic_cast<DefaultFixedSmallBlockAllocator*>(pool.get()) != nullptr, c.small);
    EXPECT_EQ(dynamic_cast<DefaultFixedLargeBlockAllocator*>(pool.get()) != nullptr, !c.small);
  }
}

TEST(FixedLargeBlockAllocator, GrowableHeapHandsOutDistinctAlignedBlocks) {
  // The second argument has room for 20 blocks of 300 bytes, and the zero sets no maximum, so 500
  // blocks force the pool to grow.
  DefaultFixedLargeBlockAllocator pool(300, 300 * 20, 0);
  std::vector<void*> blocks;
  std::set<void*> distinct;
  for (int i = 0; i < 500; ++i) {  // far beyond the first chunk
    void* b = pool.allocateBlock();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 16, 0u);
    // Each block is filled whole with its own number, so overlapping blocks would spoil each
    // other's bytes.
    std::memset(b, i & 0xFF, 300);
    blocks.push_back(b);
    distinct.insert(b);
  }
  EXPECT_EQ(distinct.size(), blocks.size());
  EXPECT_EQ(pool.bytesInUse(), 500 * 300);
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The last byte is the one a neighbour placed too close would overwrite. The numbers wrap at
    // 256, so block 257 holds 1.
    ASSERT_EQ(static_cast<unsigned char*>(blocks[i])[299], i & 0xFF);
    pool.free(&blocks[i]);
    EXPECT_EQ(blocks[i], nullptr);  // this allocator nulls the caller's pointer
  }
  EXPECT_EQ(pool.bytesInUse(), 0);
}

TEST(FixedLargeBlockAllocator, MaximumBoundsBlocksInUse) {
  DefaultFixedLargeBlockAllocator pool(256, 256 * 20, 3);
  void* b[4];
  for (int i = 0; i < 3; ++i) ASSERT_NE(b[i] = pool.allocateBlock(), nullptr);
  EXPECT_EQ(pool.allocateBlock(), nullptr);
  // Freeing sets b[1] to null, so a second copy of the address is needed to attempt the double
  // free.
  void* again = b[1];
  pool.free(&b[1]);
  pool.free(&again);  // double free: ignored
  EXPECT_EQ(pool.bytesInUse(), 2 * 256);
  b[3] = pool.allocate(100);  // within the block size
  ASSERT_NE(b[3], nullptr);
  // The request for 100 bytes took a whole block, so three are in use again and the maximum holds.
  EXPECT_EQ(pool.allocateBlock(), nullptr);
  EXPECT_EQ(pool.allocate(257), nullptr);  // larger than a block
  // The loop frees through a copy of each pointer, so the entries of b keep their old values and
  // must not be used afterwards.
  for (void* p : {b[0], b[2], b[3]}) pool.free(&p);
  EXPECT_EQ(pool.bytesInUse(), 0);
}

TEST(FixedLargeBlockAllocator, ForeignPointersAreIgnored) {
  DefaultFixedLargeBlockAllocator pool(512, 0, 0);
  void* b = pool.allocateBlock();
  int outside = 0;
  void* foreign = &outside;
  // This address lies within a block the pool did give out, but 8 bytes past its start; only the
  // exact start may free a block.
  void* inside = static_cast<char*>(b) + 8;
  pool.free(&foreign);
  pool.free(&inside);
  EXPECT_EQ(pool.bytesInUse(), 512);
  pool.free(&b);
  EXPECT_EQ(pool.bytesInUse(), 0);
}

}  // namespace
