#pragma once

#include "oxel/MemoryAllocator.h"

// Large blocks straight from virtual memory: zero-filled and page-aligned.
// Each block is preceded by one page of its own that records the mapping's
// size, which releasing the mapping needs.
class DefaultLargeMemoryAllocator : public Oxel::MemoryAllocatorInterface {
 public:
  ~DefaultLargeMemoryAllocator() override;
  void* allocate(std::uint32_t bytes) override;  // null for 0 bytes or when refused
  void free(void** block) override;              // sets the caller's pointer to null
  int getGranularity() override;                 // the page size
};
