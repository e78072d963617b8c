/*
 * Counts calls on two allocators to check that a block goes back to the one that made it, even
 * after another has been installed. The tracked functions are also checked with no allocator
 * installed.
 */
#include "oxel/HeapOperators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "core/base/SessionServices.h"
#include "oxel/MemoryAllocator.h"

namespace {

class CountingAllocator : public Oxel::MemoryAllocatorInterface {
 public:
  void* allocate(std::uint32_t bytes) override {
    ++allocations;
    return std::malloc(bytes);
  }
  void free(void** block) override {
    ++frees;
    std::free(*block);
    *block = nullptr;
  }
  int getGranularity() override { return 1; }
  int allocations = 0, frees = 0;
};

struct Widget : Oxel::HeapOperators {
  double payload[3] = {1, 2, 3};
};

TEST(HeapOperators, BlocksReturnToTheAllocatorThatMadeThem) {
  CountingAllocator first, second;
  Oxel::installCurrentAllocator(&first);
  auto* early = new Widget;
  Oxel::installCurrentAllocator(&second);
  auto* late = new Widget[2];
  delete early;  // made by the first allocator, freed there although the second is current
  delete[] late;
  // Both allocators are locals of this test, so the installed pointer must be cleared before they
  // go out of scope.
  Oxel::installCurrentAllocator(nullptr);
  EXPECT_EQ(first.allocations, 1);
  EXPECT_EQ(first.frees, 1);
  EXPECT_EQ(second.allocations, 1);
  EXPECT_EQ(second.frees, 1);
}

TEST(HeapOperators, TrackedBlocksAreAlignedAndDefaultToMalloc) {
  void* block = Oxel::trackedAllocate(40);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
  Oxel::trackedFree(block);
  Oxel::trackedFree(nullptr);
  // A size of 2^33 exceeds the 32-bit count that allocate() takes, and null is expected rather
  // than a block of truncated size.
  EXPECT_EQ(Oxel::trackedAllocate(std::size_t{1} << 33), nullptr);
}

}  // namespace
