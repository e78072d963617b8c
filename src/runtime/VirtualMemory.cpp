/*
 * Maps and unmaps anonymous private memory directly through the kernel, reporting failure as null.
 */
#include "runtime/VirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

void* VirtualMemory::commit(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void VirtualMemory::release(void* address, std::size_t bytes) {
  // munmap needs the length, so callers must pass the committed size again.
  if (address && bytes) munmap(address, bytes);
}

std::size_t VirtualMemory::pageSize() {
  static const std::size_t size = [] {
    const long s = sysconf(_SC_PAGESIZE);
    return s > 0 ? static_cast<std::size_t>(s) : std::size_t{4096};
  }();
  return size;
}
