/*
 * Checks that a DataBuffer keeps its size and its memory pointer in step: after sizing, copying
 * and a refused allocation, a size of zero comes with a null pointer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/base/SessionServices.h"
#include "oxel/DataBuffer.h"
#include "oxel/MemoryAllocator.h"

namespace {

using Oxel::DataBuffer;

class RefusingAllocator : public Oxel::MemoryAllocatorInterface {
 public:
  void* allocate(std::uint32_t) override { return nullptr; }
  // No block ever came from allocate, so clearing the caller's pointer is all there is to do.
  void free(void** block) override { *block = nullptr; }
  int getGranularity() override { return 1; }
};

TEST(DataBuffer, HoldsMemoryExactlyWhenSized) {
  DataBuffer buffer(12);
  ASSERT_NE(buffer.getData(), nullptr);
  EXPECT_EQ(buffer.getSize(), 12);
  buffer.resize(0);
  EXPECT_EQ(buffer.getSize(), 0);
  EXPECT_EQ(buffer.getData(), nullptr);
  // A negative size counts as zero and is not an error.
  buffer.resize(-5);
  EXPECT_EQ(buffer.getSize(), 0);
  EXPECT_EQ(buffer.getData(), nullptr);
  EXPECT_EQ(DataBuffer().getData(), nullptr);
}

TEST(DataBuffer, AssignCopiesSizeAndBytes) {
  DataBuffer source(5);
  std::memcpy(source.getData(), "abcde", 5);
  DataBuffer target(100);
  target.assign(source);
  ASSERT_EQ(target.getSize(), 5);
  EXPECT_NE(target.getData(), source.getData());
  EXPECT_EQ(std::memcmp(target.getData(), "abcde", 5), 0);

  target.assign(target);  // the same memory: nothing happens
  EXPECT_EQ(std::memcmp(target.getData(), "abcde", 5), 0);

  target.assign(DataBuffer());
  EXPECT_EQ(target.getSize(), 0);
  EXPECT_EQ(target.getData(), nullptr);
}

TEST(DataBuffer, RefusedAllocationThrowsAndLeavesNoSize) {
  RefusingAllocator refusing;
  // Gets its 8 bytes before the refusing allocator is installed, so the failing resize has real
  // memory to give up.
  DataBuffer buffer(8);
  Oxel::installCurrentAllocator(&refusing);
  EXPECT_THROW(buffer.resize(16), std::bad_alloc);
  EXPECT_THROW(DataBuffer(4), std::bad_alloc);
  // Uninstalls the local allocator before it goes out of scope; otherwise a pointer to a dead
  // object would stay installed.
  Oxel::installCurrentAllocator(nullptr);
  EXPECT_EQ(buffer.getSize(), 0);
  EXPECT_EQ(buffer.getData(), nullptr);
}

}  // namespace
