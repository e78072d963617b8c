/*
 * Hands out small integer handles for pointers by storing them in a vector and reusing emptied
 * slots. add tries the hinted slot, then scans if some slot is free, then grows the vector up to
 * the limit. Both removal methods go through empty, which keeps the free count and the hint in
 * step.
 */
#include "core/base/PointerSlotTable.h"

#include <new>

#include "core/base/SessionServices.h"
#include "oxel/Locks.h"
#include "oxel/RunTimeInterface.h"

PointerSlotTable::PointerSlotTable(std::int32_t limit) : limit_(limit < 0 ? 0 : limit) {}

PointerSlotTable::~PointerSlotTable() { delete lock_.load(); }

// Threads may race here: the first exchange wins and a loser deletes its own mutex.
void PointerSlotTable::ensureLock() {
  if (hasLock()) return;
  Oxel::MutexLock* made = Oxel::currentRunTime().createMutex();
  Oxel::MutexLock* none = nullptr;
  if (made && !lock_.compare_exchange_strong(none, made, std::memory_order_acq_rel)) delete made;
}

// Does nothing before ensureLock has made a mutex, so call that first and not between lock and
// unlock.
void PointerSlotTable::lock() {
  if (Oxel::MutexLock* l = lock_.load(std::memory_order_acquire)) l->lock();
}

void PointerSlotTable::unlock() {
  if (Oxel::MutexLock* l = lock_.load(std::memory_order_acquire)) l->unlock();
}

int PointerSlotTable::add(void* p) {
  // A null pointer would look like an empty slot.
  if (!p) return -1;
  const auto slotCount = static_cast<std::int32_t>(slots_.size());
  // A hint equal to the slot count means that no slot is empty, so the scan can be skipped.
  if (freeHint_ < slotCount) {
    if (!slots_[static_cast<std::size_t>(freeHint_)]) {
      slots_[static_cast<std::size_t>(freeHint_)] = p;
      --freeCount_;
      return freeHint_;
    }
    if (freeCount_ > 0) {
      for (std::int32_t i = 0; i < slotCount; ++i) {
        if (!slots_[static_cast<std::size_t>(i)]) {
          slots_[static_cast<std::size_t>(i)] = p;
          --freeCount_;
          return i;
        }
      }
    }
  }
  if (slotCount >= limit_) return -1;
  try {
    slots_.push_back(p);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  freeHint_ = slotCount + 1;
  return slotCount;
}

// The slot must be occupied, or freeCount_ would count it twice.
void PointerSlotTable::empty(std::size_t index) {
  slots_[index] = nullptr;
  ++freeCount_;
  freeHint_ = static_cast<std::int32_t>(index);
}

void PointerSlotTable::remove(void* p) {
  if (!p) return;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] == p) {
      empty(i);
      return;
    }
  }
}

void PointerSlotTable::removeAt(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) return;
  if (!slots_[static_cast<std::size_t>(index)]) return;
  empty(static_cast<std::size_t>(index));
}

void* PointerSlotTable::at(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= slots_.size()) return nullptr;
  return slots_[static_cast<std::size_t>(index)];
}

int PointerSlotTable::getCount() const {
  return static_cast<int>(slots_.size()) - freeCount_;
}

int PointerSlotTable::getSlotCount() const { return static_cast<int>(slots_.size()); }
