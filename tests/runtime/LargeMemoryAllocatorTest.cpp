/*
 * Checks that blocks come back zero-filled and on a granularity boundary, can be written over
 * their full length, and that freeing nulls the caller's pointer. A size of zero and null handles
 * are the edge cases.
 */
#include "runtime/DefaultLargeMemoryAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(LargeMemoryAllocator, BlocksAreZeroFilledPageAlignedAndReleased) {
  DefaultLargeMemoryAllocator allocator;
  const int page = allocator.getGranularity();
  ASSERT_GE(page, 4096);
  for (std::uint32_t bytes : {1u, 4096u, 4097u, 3u * 1024 * 1024}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<unsigned char*>(allocator.allocate(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % static_cast<unsigned>(page), 0u);
    for (std::uint32_t i = 0; i < bytes; i += 997) ASSERT_EQ(block[i], 0);
    // Checked apart because the stride need not land on it: for 4096 bytes the loop stops at 3988.
    EXPECT_EQ(block[bytes - 1], 0);
    std::memset(block, 0x3C, bytes);
    void* handle = block;
    allocator.free(&handle);
    EXPECT_EQ(handle, nullptr);
  }
  EXPECT_EQ(allocator.allocate(0), nullptr);
  void* none = nullptr;
  allocator.free(&none);
  allocator.free(nullptr);
}

}  // namespace
