/*
 * Checks who gives out memory in a session and who takes it back. Blocks from the session's
 * allocate and from classes based on HeapOperators must return to the allocator that made them,
 * even after another has been installed. Setting null restores the session's default. The
 * fixed-block part follows an allocator from its creator into a caller's slot, then into the
 * session's register, and on to its destruction with the session.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "core/base/SessionServices.h"
#include "core/session/SessionFixture.h"
#include "oxel/HeapOperators.h"
#include "oxel/MemoryAllocator.h"
#include "oxel/OXELSession.h"

namespace {

using Oxel::OXELSession;

// Hands out blocks 32 bytes into its own allocations, so that a block freed
// by any other allocator (or one of another allocator freed here) is caught
// by the address sanitizer.
class OffsetAllocator : public Oxel::MemoryAllocatorInterface {
 public:
  // As a multiple of 16 it keeps a 16-byte alignment from malloc intact, in line with
  // getGranularity. A raw block at 0x1000 is handed out as 0x1020.
  static constexpr std::size_t kOffset = 32;
  void* allocate(std::uint32_t bytes) override {
    ++allocations;
    auto* raw = static_cast<unsigned char*>(std::malloc(bytes + kOffset));
    // A failed malloc stays null; with the offset added it would look like a valid block.
    return raw ? raw + kOffset : nullptr;
  }
  // Takes a non-null block from this allocator's allocate, subtracts the offset to recover
  // malloc's address, and clears the caller's pointer.
  void free(void** block) override {
    ++frees;
    std::free(static_cast<unsigned char*>(*block) - kOffset);
    *block = nullptr;
  }
  int getGranularity() override { return 16; }
  int allocations = 0;
  int frees = 0;
};

// Known values in the payload let a test see that a block is intact after a swap.
struct Widget : Oxel::HeapOperators {
  std::uint64_t payload[6] = {1, 2, 3, 4, 5, 6};
};

using SessionAllocators = SessionTest;

// One object and one raw block are made under each allocator, and each pair is freed while the
// other allocator is installed. The counters in swapped show where the blocks went.
TEST_F(SessionAllocators, BlocksMadeBeforeASwapGoBackToTheirOwnAllocator) {
  Oxel::MemoryAllocatorInterface* original = session->getMemoryAllocator();
  ASSERT_NE(original, nullptr);
  auto* early = new Widget;
  void* earlyBlock = OXELSession::allocate(100);
  ASSERT_NE(earlyBlock, nullptr);

  OffsetAllocator swapped;
  EXPECT_EQ(session->setMemoryAllocator(&swapped), original);
  EXPECT_EQ(&Oxel::currentAllocator(), &swapped);
  auto* late = new Widget[3];
  void* lateBlock = OXELSession::allocate(24);
  // The array of three is a single allocation, and the raw block is the second.
  EXPECT_EQ(swapped.allocations, 2);

  delete early;
  OXELSession::deallocate(earlyBlock);
  // Both early blocks went back to the original allocator, although swapped was the current one.
  EXPECT_EQ(swapped.frees, 0);

  // Null puts the session's default back; the swapped allocator's blocks still return to it.
  EXPECT_EQ(session->setMemoryAllocator(nullptr), &swapped);
  EXPECT_EQ(session->getMemoryAllocator(), original);
  // Reads the last value of the last element before the array is freed.
  EXPECT_EQ(late[2].payload[5], 6u);
  delete[] late;
  OXELSession::deallocate(lateBlock);
  EXPECT_EQ(swapped.frees, 2);

  // A negative size gives null, and giving back null is accepted.
  EXPECT_EQ(OXELSession::allocate(-1), nullptr);
  OXELSession::deallocate(nullptr);
}

TEST_F(SessionAllocators, LargeAllocatorAndHeapCreatorSwapsReturnWhatTheyReplace) {
  Oxel::MemoryAllocatorInterface* large = session->getLargeMemoryAllocator();
  Oxel::FixedBlockHeapCreatorInterface* creator = session->getFixedBlockHeapCreator();
  EXPECT_NE(large, nullptr);
  EXPECT_NE(creator, nullptr);
  OffsetAllocator other;
  EXPECT_EQ(session->setLargeMemoryAllocator(&other), large);
  EXPECT_EQ(session->getLargeMemoryAllocator(), &other);
  EXPECT_EQ(session->setLargeMemoryAllocator(nullptr), &other);
  EXPECT_EQ(session->getLargeMemoryAllocator(), large);
  // With the default creator already in place, null changes nothing and still returns it.
  EXPECT_EQ(session->setFixedBlockHeapCreator(nullptr), creator);
  EXPECT_EQ(session->getFixedBlockHeapCreator(), creator);
}

// Counts its own destruction through a reference and serves no memory. The counter has to outlive
// it.
class CountedFixedBlockAllocator : public Oxel::FixedBlockAllocatorInterface {
 public:
  explicit CountedFixedBlockAllocator(std::atomic<int>& destructions)
      : destructions_(destructions) {}
  ~CountedFixedBlockAllocator() override { ++destructions_; }
  void* allocate(std::uint32_t) override { return nullptr; }
  void free(void** block) override { *block = nullptr; }
  int getGranularity() override { return 1; }
  int getBlockSize() override { return 0; }
  void* allocateBlock() override { return nullptr; }

 private:
  std::atomic<int>& destructions_;
};

// Stores the arguments of the last createHeap call and counts the calls. The stored fields are not
// atomic, so they are read once the calling threads have been joined. It keeps no pointer to what
// it makes; the receiver has to destroy it.
class RecordingHeapCreator : public Oxel::FixedBlockHeapCreatorInterface {
 public:
  Oxel::FixedBlockAllocatorInterface* createHeap(std::uint32_t size, std::uint32_t initial,
                                                 int maxBlocks) override {
    ++calls;
    blockSize = size;
    initialBytes = initial;
    blockLimit = maxBlocks;
    return new CountedFixedBlockAllocator(destructions);
  }
  std::atomic<int> calls{0};
  std::atomic<int> destructions{0};
  std::uint32_t blockSize = 0, initialBytes = 0;
  int blockLimit = -1;
};

TEST(SessionAllocatorsLife, FixedBlockAllocatorIsMadeOnceAndDestroyedOnceWithTheSession) {
  TemporaryPagingFileName pagingFile;
  OXELSession* session = OXELSession::create(pagingFile.specifier(), 0, 0);
  ASSERT_NE(session, nullptr);
  RecordingHeapCreator creator;
  // The allocator made below counts into creator, so the session is destroyed inside the test,
  // while creator still exists.
  session->setFixedBlockHeapCreator(&creator);

  // All eight threads pass this same slot. The first one fills it, and the others must find it
  // filled and create nothing.
  Oxel::FixedBlockAllocatorInterface* slot = nullptr;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] { session->createFixedBlockAllocator(48, &slot); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(creator.calls.load(), 1);
  EXPECT_EQ(creator.blockSize, 48u);
  EXPECT_EQ(creator.initialBytes, 50u);
  EXPECT_EQ(creator.blockLimit, 0);
  ASSERT_NE(slot, nullptr);

  Oxel::FixedBlockAllocatorInterface* refused = nullptr;
  // Sizes of zero and below are refused before the creator is called, so the slot stays null and
  // the call count stays at 1.
  session->createFixedBlockAllocator(0, &refused);
  session->createFixedBlockAllocator(-8, &refused);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(creator.calls.load(), 1);

  session->registerAllocator(slot);
  // Registering twice must not lead to destroying twice, which the count of 1 at the end confirms.
  session->registerAllocator(slot);
  EXPECT_EQ(creator.destructions.load(), 0);
  OXELSession::destroyForTesting();
  EXPECT_EQ(creator.destructions.load(), 1);
}

TEST_F(SessionAllocators, DefaultHeapCreatorServesFixedBlocks) {
  Oxel::FixedBlockAllocatorInterface* pool = nullptr;
  session->createFixedBlockAllocator(40, &pool);
  ASSERT_NE(pool, nullptr);
  session->registerAllocator(pool);  // destroyed with the session
  // The heap may use larger blocks than requested, but not smaller ones.
  EXPECT_GE(pool->getBlockSize(), 40);
  void* block = pool->allocateBlock();
  ASSERT_NE(block, nullptr);
  // Writes the last of the 40 bytes asked for.
  static_cast<unsigned char*>(block)[39] = 0x5A;
  pool->free(&block);
}

}  // namespace
