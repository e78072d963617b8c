#pragma once

#include "oxel/MemoryAllocator.h"

// The general allocator over the process heap (malloc and free).
class DefaultMemoryAllocator : public Oxel::MemoryAllocatorInterface {
 public:
  ~DefaultMemoryAllocator() override;
  void* allocate(std::uint32_t bytes) override;
  void free(void** block) override;  // sets the caller's pointer to null
  int getGranularity() override;     // 1
};
