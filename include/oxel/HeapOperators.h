#pragma once

#include <cstddef>

#include "oxel/Export.h"

namespace Oxel {

// Base class whose objects are allocated through the library session's
// current allocator (the default malloc allocator while no session exists).
// Each block remembers the allocator that made it and goes back to that one.
class OXEL_API HeapOperators {
 public:
  static void* operator new(std::size_t bytes);
  static void* operator new[](std::size_t bytes);
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
};

}  // namespace Oxel
