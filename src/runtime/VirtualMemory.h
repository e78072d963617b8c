#pragma once

#include <cstddef>

// Committed, zero-filled, page-aligned memory straight from the kernel, never
// sharing pages with other data. Releasing needs the size that was committed.
class VirtualMemory {
 public:
  // Null for 0 bytes or when the kernel refuses.
  static void* commit(std::size_t bytes);
  static void release(void* address, std::size_t bytes);
  static std::size_t pageSize();
};
