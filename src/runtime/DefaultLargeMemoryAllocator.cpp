/*
 * Gives each request its own mapping, with one leading page that stores the total size for the
 * later release.
 */
#include "runtime/DefaultLargeMemoryAllocator.h"

#include <cstddef>

#include "runtime/VirtualMemory.h"

namespace {

struct MappingHeader {
  std::size_t bytes;  // the whole mapping, this page included
};

}  // namespace

DefaultLargeMemoryAllocator::~DefaultLargeMemoryAllocator() = default;

void* DefaultLargeMemoryAllocator::allocate(std::uint32_t bytes) {
  if (bytes == 0) return nullptr;
  const std::size_t page = VirtualMemory::pageSize();
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes give a body of 8192 and a mapping
  // of 12288.
  const std::size_t body = (static_cast<std::size_t>(bytes) + page - 1) / page * page;
  const std::size_t total = body + page;
  void* mapping = VirtualMemory::commit(total);
  if (!mapping) return nullptr;
  static_cast<MappingHeader*>(mapping)->bytes = total;
  return static_cast<char*>(mapping) + page;
}

void DefaultLargeMemoryAllocator::free(void** block) {
  if (!block || !*block) return;
  // The header sits exactly one page below the block, so only pointers returned by allocate may be
  // passed in.
  void* mapping = static_cast<char*>(*block) - VirtualMemory::pageSize();
  VirtualMemory::release(mapping, static_cast<MappingHeader*>(mapping)->bytes);
  *block = nullptr;
}

int DefaultLargeMemoryAllocator::getGranularity() {
  return static_cast<int>(VirtualMemory::pageSize());
}
