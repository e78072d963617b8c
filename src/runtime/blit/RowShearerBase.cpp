/*
 * Provides work buffers from the C heap; a null result means a negative size or a failed
 * allocation.
 */
#include "runtime/blit/RowShearerBase.h"

#include <cstdlib>

void* RowShearerBase::allocateWorkBuffer(int bytes) {
  if (bytes < 0) return nullptr;
  // Asks for at least one byte, since malloc(0) may return null.
  return std::malloc(bytes > 0 ? static_cast<std::size_t>(bytes) : 1);
}

void RowShearerBase::releaseWorkBuffer(void* buffer) { std::free(buffer); }

void* AlignedWorkBufferShearer::allocateWorkBuffer(int bytes) {
  if (bytes < 0) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, 16, bytes > 0 ? static_cast<std::size_t>(bytes) : 1) != 0) {
    return nullptr;
  }
  return block;
}

// Memory from posix_memalign is released with free.
void AlignedWorkBufferShearer::releaseWorkBuffer(void* buffer) { std::free(buffer); }
