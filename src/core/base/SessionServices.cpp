/*
 * Resolves the run time, allocator and global lock in force, preferring what the session installed
 * and otherwise using process defaults. Tracked allocation builds on this: a header before each
 * block names its allocator, and HeapOperators sends class-level new and delete through it.
 */
#include "core/base/SessionServices.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <new>

#include "oxel/HeapOperators.h"
#include "oxel/Locks.h"
#include "oxel/MemoryAllocator.h"
#include "oxel/RunTimeInterface.h"

namespace Oxel {
namespace {

// Borrowed pointers: nothing here deletes them, so the installer must keep the objects alive while
// they are in use.
std::atomic<RunTimeInterface*> sessionRunTime{nullptr};
std::atomic<MutexLock*> sessionLock{nullptr};
std::atomic<MemoryAllocatorInterface*> sessionAllocator{nullptr};

// Header in front of every tracked block: the allocator that made it. Its size
// keeps the block at the 16-byte alignment that malloc gives.
struct alignas(16) BlockHeader {
  MemoryAllocatorInterface* allocator;
};
static_assert(sizeof(BlockHeader) == 16);

}  // namespace

RunTimeInterface& defaultRunTime() {
  // Never destroyed: objects that outlive static destruction may still use it.
  static RunTimeInterface* const runTime = createRunTime();
  return *runTime;
}

RunTimeInterface& currentRunTime() {
  RunTimeInterface* rt = sessionRunTime.load(std::memory_order_acquire);
  return rt ? *rt : defaultRunTime();
}

MemoryAllocatorInterface& currentAllocator() {
  MemoryAllocatorInterface* a = sessionAllocator.load(std::memory_order_acquire);
  return a ? *a : *defaultRunTime().getDefaultAllocator();
}

void* trackedAllocate(std::size_t bytes) {
  // Subtracting on the limit's side keeps the test itself from wrapping when bytes is huge.
  if (bytes > std::numeric_limits<std::uint32_t>::max() - sizeof(BlockHeader)) return nullptr;
  MemoryAllocatorInterface& allocator = currentAllocator();
  void* raw = allocator.allocate(static_cast<std::uint32_t>(bytes + sizeof(BlockHeader)));
  if (!raw) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  // Lets a block be freed correctly after the current allocator has changed; the recorded
  // allocator must outlive the block.
  header->allocator = &allocator;
  return header + 1;
}

void trackedFree(void* block) {
  if (!block) return;
  auto* header = static_cast<BlockHeader*>(block) - 1;
  void* raw = header;
  header->allocator->free(&raw);
}

// The result can change when a session installs its lock, so unlock through the same pointer that
// was locked.
MutexLock* globalLock() {
  if (MutexLock* lock = sessionLock.load(std::memory_order_acquire)) return lock;
  static MutexLock* const fallback = defaultRunTime().createMutex();
  return fallback;
}

// These are two separate stores, so a concurrent reader may see the new run time with the old
// lock.
void installSessionServices(RunTimeInterface* runTime, MutexLock* lock) {
  sessionRunTime.store(runTime, std::memory_order_release);
  sessionLock.store(lock, std::memory_order_release);
}

void installCurrentAllocator(MemoryAllocatorInterface* allocator) {
  sessionAllocator.store(allocator, std::memory_order_release);
}

void* HeapOperators::operator new(std::size_t bytes) {
  void* p = trackedAllocate(bytes);
  if (!p) throw std::bad_alloc();
  return p;
}

void* HeapOperators::operator new[](std::size_t bytes) { return HeapOperators::operator new(bytes); }

void HeapOperators::operator delete(void* block) noexcept { trackedFree(block); }

void HeapOperators::operator delete[](void* block) noexcept { trackedFree(block); }

}  // namespace Oxel
