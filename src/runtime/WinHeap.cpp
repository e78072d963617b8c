/*
 * Hands out whole-block allocations of kernel memory and tracks them in a fixed table, where a
 * null address marks a free entry. Both allocating calls go through take, which checks the limits,
 * commits and records under the mutex; free finds the entry by address and undoes this. The
 * counters are atomic so that getters can read them without the mutex. After retirement, the heap
 * is deleted by retire itself or by the free that removes the last allocation.
 */
#include "runtime/WinHeap.h"

#include <algorithm>

#include "runtime/MemoryStatus.h"
#include "runtime/VirtualMemory.h"

std::int32_t WinHeap::automaticBudget(int blockKiB, std::uint64_t availableVirtualBytes,
                                      std::uint64_t totalPhysicalBytes) {
  if (blockKiB <= 0) return 0;
  // Clamped before the cast, because converting an out-of-range double to an unsigned integer is
  // undefined.
  const auto saturate = [](double kib) {
    return kib >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(kib);
  };
  const std::uint32_t halfVirtualKiB =
      saturate(static_cast<double>(availableVirtualBytes / 1024) * 0.5);
  const std::uint32_t physicalKiB = saturate(static_cast<double>(totalPhysicalBytes / 1024) * 0.3);
  // With 64 KiB blocks, 8 GiB of available virtual and 4 GiB of physical memory, the two limits
  // are 4194304 and 1258291 KiB; the smaller gives 19660 blocks.
  const std::uint32_t blocks =
      std::min(halfVirtualKiB, physicalKiB) / static_cast<std::uint32_t>(blockKiB);
  return static_cast<std::int32_t>(std::min<std::uint32_t>(blocks, 0x7FFFFFFF));
}

WinHeap::WinHeap(int blockKiB, int blockCount)
    : blockKiB_(blockKiB > 0 ? blockKiB : 1), budgetBlocks_(blockCount > 0 ? blockCount : 0) {
  if (blockCount <= 0) {
    const MemoryStatus status = MemoryStatus::read();
    budgetBlocks_ = automaticBudget(blockKiB_, status.availableVirtual, status.totalPhysical);
  }
}

WinHeap::~WinHeap() {
  for (Entry& e : table_) {
    if (e.address) VirtualMemory::release(e.address, bytesFor(e.blocks));
  }
}

std::size_t WinHeap::bytesFor(std::int32_t blocks) const {
  return static_cast<std::size_t>(blocks) * static_cast<std::size_t>(blockKiB_) * 1024;
}

void* WinHeap::take(int blocks, bool withinBudget) {
  if (blocks <= 0) return nullptr;
  std::lock_guard<std::mutex> guard(mutex_);
  if (retired_ || allocationCount_.load() >= kTableEntries) return nullptr;
  // Widened to 64 bits so that used + blocks cannot overflow before it is tested.
  const std::int64_t used = usedBlocks_.load();
  if (withinBudget && used + blocks > budgetBlocks_) return nullptr;
  // Applies to forceAllocate too, because usedBlocks_ is a signed 32-bit count.
  if (used + blocks > 0x7FFFFFFF) return nullptr;
  Entry* entry = std::find_if(std::begin(table_), std::end(table_),
                              [](const Entry& e) { return e.address == nullptr; });
  if (entry == std::end(table_)) return nullptr;
  void* address = VirtualMemory::commit(bytesFor(blocks));
  if (!address) return nullptr;
  // Recorded only once the commit has succeeded, so a failure leaves the table and counters as
  // they were.
  entry->blocks = blocks;
  entry->address = address;
  usedBlocks_.fetch_add(blocks);
  allocationCount_.fetch_add(1);
  return address;
}

void* WinHeap::allocate(int blocks, int) { return take(blocks, true); }

void* WinHeap::forceAllocate(int blocks) { return take(blocks, false); }

void* WinHeap::lockBlock(void** handle) { return handle ? *handle : nullptr; }

void WinHeap::unlockBlock(void*) {}

void WinHeap::free(void** block) {
  if (!block || !*block) return;
  bool deleteSelf = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    Entry* entry = std::find_if(std::begin(table_), std::end(table_),
                                [block](const Entry& e) { return e.address == *block; });
    if (entry == std::end(table_)) return;
    VirtualMemory::release(entry->address, bytesFor(entry->blocks));
    usedBlocks_.fetch_sub(entry->blocks);
    allocationCount_.fetch_sub(1);
    *entry = Entry{};
    *block = nullptr;
    deleteSelf = retired_ && allocationCount_.load() == 0;
  }
  // Done outside the scope above, since the guard must unlock the mutex before the heap that
  // contains it is destroyed.
  if (deleteSelf) delete this;
}

int WinHeap::getAvailableBlocks() {
  const std::int32_t available = budgetBlocks_ - usedBlocks_.load(std::memory_order_relaxed);
  // forceAllocate can push the use past the budget, which makes the difference negative.
  return available > 0 ? available : 0;
}

int WinHeap::getBudgetBlocks() { return budgetBlocks_; }

int WinHeap::getBlockBytes() { return blockKiB_ * 1024; }

bool WinHeap::holds(const void* block) {
  if (!block) return false;
  std::lock_guard<std::mutex> guard(mutex_);
  return std::any_of(std::begin(table_), std::end(table_),
                     [block](const Entry& e) { return e.address == block; });
}

void WinHeap::retire() {
  bool empty;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    retired_ = true;
    empty = allocationCount_.load() == 0;
  }
  if (empty) delete this;
}

void retireTileHeap(Oxel::TileHeap* heap) {
  if (auto* winHeap = dynamic_cast<WinHeap*>(heap))
    winHeap->retire();
  else
    delete heap;
}
