/*
 * Passes requests straight to malloc and free and keeps no state.
 */
#include "runtime/DefaultMemoryAllocator.h"

#include <cstdlib>

DefaultMemoryAllocator::~DefaultMemoryAllocator() = default;

void* DefaultMemoryAllocator::allocate(std::uint32_t bytes) { return std::malloc(bytes); }

void DefaultMemoryAllocator::free(void** block) {
  if (!block) return;
  // std::free accepts null, so *block needs no test.
  std::free(*block);
  *block = nullptr;
}

int DefaultMemoryAllocator::getGranularity() { return 1; }
