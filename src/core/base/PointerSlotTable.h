#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace Oxel {
class MutexLock;
}

// A registry of object pointers whose slot index is the object's handle.
// Emptied slots are reused, so indexes stay small and stable. The table does
// not own the objects. It does not lock by itself: users make its lock with
// ensureLock and hold it (lock/unlock, or a SlotTableGuard) around changes and
// walks that may race; the lock nests for its owner thread.
class PointerSlotTable {
 public:
  static constexpr std::int32_t kNoLimit = 0x7FFFFFFF;

  // `limit` is the most slots the table may grow to.
  explicit PointerSlotTable(std::int32_t limit = kNoLimit);
  ~PointerSlotTable();
  PointerSlotTable(const PointerSlotTable&) = delete;
  PointerSlotTable& operator=(const PointerSlotTable&) = delete;

  // Makes the lock through the current run-time layer when there is none yet.
  void ensureLock();
  void lock();
  void unlock();
  bool hasLock() const { return lock_.load(std::memory_order_acquire) != nullptr; }

  // Stores p and returns its index; -1 for a null pointer, or when the table
  // is at its limit or cannot grow.
  int add(void* p);
  // Empties the first slot holding p; nothing for null or a pointer not stored.
  void remove(void* p);
  // Empties the slot; nothing for an empty or out-of-range index.
  void removeAt(int index);
  // The pointer in the slot; null for an empty or out-of-range index.
  void* at(int index) const;

  int getCount() const;      // occupied slots
  int getSlotCount() const;  // all slots, empty ones included
  std::int32_t getLimit() const { return limit_; }

 private:
  void empty(std::size_t index);

  std::int32_t freeHint_ = 0;
  std::vector<void*> slots_;
  std::int32_t limit_;
  std::int32_t freeCount_ = 0;
  std::atomic<Oxel::MutexLock*> lock_{nullptr};
};
